// The window on the demo board of --simulate under each --sim-fault mode:
// what panel 2 and its tool tip say, and that nothing reaches the foreign
// device with the board's IDs.

#include <QLabel>
#include <QPushButton>

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "device/HidLib.h"
#include "sim/SimFaults.h"
#include "sim/SimPlatform.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/Unit1.h"

namespace {

using namespace std::chrono_literals;

class SimFaultModes : public ::testing::Test {
protected:
    // Builds a fresh demo board for one fault mode and a new window on it; the form is created
    // last because its constructor already talks to HidLib.
    void Start(const std::string& fault) {
        sim::SimFaults faults;
        // The mode must be accepted: a true return from AddSimFault fails the test, and that
        // failed ASSERT returns only from Start.
        if (!fault.empty()) ASSERT_FALSE(sim::AddSimFault(faults, fault));
        // Each case restarts the shared clock at its epoch, so TickUntil times count from zero
        // again.
        now = {};
        demo = sim::MakeDemoSetup(faults);
        // The schedule follows the test's clock from now.
        demo.platform->SetClock([this] { return now; });
        // Unplugs are only scheduled for a positive unplugAfter, so the other modes keep the board
        // plugged in.
        if (faults.unplugAfter.count() > 0)
            demo.platform->ScheduleUnplugs(demo.boardIndex, faults.unplugAfter, faults.unplugFor);
        HidLib.UsePlatform(demo.platform);
        // The library and the platform read the same `now`, so a tick's time is seen alike by
        // both.
        HidLib.SetClock([this] { return now; });
        ResetChannelState();
        ResetExchange();
        form = std::make_unique<TForm1>();
        form->ShowErrorBox = [this](const QString& message) { errors << message; };
    }
    // Also called inside the case loop; running it a second time at the end of the test only
    // repeats the same resets. It leaves HidLib on a fresh SimPlatform with no test clock.
    void TearDown() override {
        form.reset();
        HidLib.SetClock(nullptr);
        HidLib.UsePlatform(std::make_shared<sim::SimPlatform>());
        ResetChannelState();
        ResetExchange();
    }
    // Monitor ticks, 500 ms apart, up to the given time.
    void TickUntil(std::chrono::milliseconds t) {
        // Steps from the current time. For example, TickUntil(1500ms) from zero ticks at 500, 1000
        // and 1500, and a following TickUntil(2500ms) adds only 2000 and 2500.
        while (now - std::chrono::steady_clock::time_point{} < t) {
            now += 500ms;
            form->Timer1Timer();
        }
    }
    QString Board() const { return form->PanelText(2); }
    QString Hint() const { return form->StatusPanels[2]->toolTip(); }

    std::chrono::steady_clock::time_point now{};
    sim::DemoSetup demo;
    std::unique_ptr<TForm1> form;
    QStringList errors;
};

TEST_F(SimFaultModes, PanelTwoSaysWhatTheBoardDoes) {
    struct Case {
        const char* fault;
        const char* board;
        const char* hint;
    };
    const Case cases[] = {
        {"", "Device Connected", ""},        {"reads-fail", "No Device", "The board is connected but does not answer."},
        {"foreign", "Device Connected", ""}, {"foreign-only", "No Device", ""},
        {"delay=2", "Device Connected", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Start(c.fault);
        TickUntil(1500ms);
        EXPECT_EQ(Board(), c.board);
        EXPECT_EQ(Hint(), c.hint);
        // Apply is enabled only when panel 2 says the board is connected.
        EXPECT_EQ(form->U_Apply->isEnabled(), std::string(c.board) == "Device Connected");
        // Only modes with a foreign device check it: that device must never get a report.
        if (demo.foreignIndex) EXPECT_EQ(demo.platform->Interface(*demo.foreignIndex).reports, 0u);
        TearDown();
    }
}

TEST_F(SimFaultModes, UnplugModeComesAndGoesOnItsSchedule) {
    Start("unplug=2,1.2");
    const std::pair<std::chrono::milliseconds, const char*> expected[] = {
        {1500ms, "Device Connected"}, {2500ms, "No Device"}, {3000ms, "No Device"},        {3500ms, "Device Connected"},
        {4500ms, "Device Connected"}, {5500ms, "No Device"}, {6500ms, "Device Connected"},
    };
    // The times rise, so each TickUntil continues from the previous one and the board's state is
    // checked at each listed moment.
    for (const auto& [at, board] : expected) {
        TickUntil(at);
        EXPECT_EQ(Board(), board) << at.count() << " ms";
    }
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
