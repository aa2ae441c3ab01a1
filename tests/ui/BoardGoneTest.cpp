// What the window does when a bus's Send goes dark or the board goes away:
// auto-send ends with its page's Send, and an unplug of any length, seen by
// the poller, the monitor or a send, leaves every bus shown stopped, after
// which Apply/Start serves the board again. Timers are driven by calling
// their handlers on a simulated clock.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "FormFixture.h"
#include "tests/support/HookedPlatform.h"
#include "device/HidLib.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

using namespace std::chrono_literals;

// --- Auto-send ends with its page's Send

class AutoSendEnds : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ConnectBoard();
    }
    void ExpectAutoSendOff(QPushButton* button) {
        EXPECT_EQ(button->text(), "Auto Send");
        EXPECT_FALSE(form->Timer3->isActive());
        EXPECT_EQ(AutoSendOn, 0);
    }
};

TEST_F(AutoSendEnds, WhenTheSpiSendIsDisabled) {
    struct Case {
        const char* what;
        std::function<void()> disable;
    };
    const Case cases[] = {
        {"stop", [this] { Click(form->S_Apply); }},
        {"stop, then applied as slave",
         [this] {
             Click(form->S_Apply);
             form->S_Mode1->setCurrentIndex(0);
             Click(form->S_Apply);
             EXPECT_FALSE(form->S_Auto->isEnabled());
             Click(form->S_Apply);
             form->S_Mode1->setCurrentIndex(1);
         }},
        {"unplugged, seen by the monitor",
         [this] {
             platform->Unplug(boardIndex);
             form->Timer1Timer();
             platform->Replug(boardIndex);
             ConnectBoard();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Click(form->S_Apply);  // master
        ASSERT_EQ(ActiveChannel, 2);
        form->S_Data->setText("A10h D01h");
        form->S_Int->setText("50");
        Click(form->S_Auto);
        ASSERT_EQ(AutoSendOn, 1);
        c.disable();
        ExpectAutoSendOff(form->S_Auto);
        EXPECT_FALSE(form->S_Send->isEnabled());
        // A tick already queued sends nothing.
        ClearSent();
        form->Timer3Timer();
        EXPECT_TRUE(Sent().empty());
        if (SpiRunning) Click(form->S_Apply);
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AutoSendEnds, WhenTheI2cSendIsDisabled) {
    for (const bool byMonitor : {false, true}) {
        SCOPED_TRACE(byMonitor ? "monitor" : "stop");
        Click(form->I_Start);
        form->I_Data->setText("A50h M00h D01h");
        form->I_Int->setText("50");
        Click(form->I_Auto);
        ASSERT_EQ(AutoSendOn, 1);
        if (byMonitor) {
            platform->Unplug(boardIndex);
            form->Timer1Timer();
            platform->Replug(boardIndex);
            ConnectBoard();
        } else {
            Click(form->I_Start);
        }
        ExpectAutoSendOff(form->I_Auto);
        EXPECT_FALSE(form->I_Send->isEnabled());
        EXPECT_EQ(form->I_Start->text(), "Start");
    }
    EXPECT_TRUE(errors.isEmpty());
}

// --- Unplug and replug while the USART runs

class UsartUnplug : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        hooked = std::make_shared<HookedPlatform>(platform);
        HidLib.UsePlatform(hooked);
        HidLib.SetClock([this] { return now; });
        ResetChannelState();
        ResetExchange();
        RecreateForm();
        ConnectBoard();
        StartUsart();
    }
    void TearDown() override {
        HidLib.SetClock(nullptr);
        FormFixture::TearDown();
    }
    void StartUsart() {
        Click(form->U_Apply);
        Click(form->U_Start);
        ASSERT_EQ(ActiveChannel, 1);
        ASSERT_EQ(form->PanelText(3), "USART Started");
    }
    // One millisecond of the window's life: the monitor every 500 ms, the
    // poller every 1 ms while it runs.
    void Step() {
        now += 1ms;
        ++ms;
        if (ms % 500 == 0) form->Timer1Timer();
        if (form->Timer2->isActive()) form->Timer2Timer();
    }
    void Run(std::chrono::milliseconds span) {
        for (auto t = 0ms; t < span; t += 1ms) Step();
    }
    QString Received() const { return form->U_Rec->toPlainText(); }

    std::shared_ptr<HookedPlatform> hooked;
    std::chrono::steady_clock::time_point now{};
    long ms = 0;
};

using Point = UnplugPoint;

TEST_F(UsartUnplug, AnyUnplugShowsTheUsartStoppedAndApplyStartServesItAgain) {
    const Point points[] = {Point::BetweenPollerTicks, Point::BeforeThePollersRead,
                            Point::BeforeThePollersAcknowledgement, Point::AtAMonitorTick, Point::AtASend};
    for (const auto length : {30ms, 300ms, 3000ms}) {
        for (const Point point : points) {
            SCOPED_TRACE(std::string(UnplugPointName(point)) + ", " + std::to_string(length.count()) + " ms");
            form->U_Rec->clear();
            Run(7ms);
            // Line the cycle up with the point, then unplug there.
            if (point == Point::AtAMonitorTick) {
                while ((ms + 1) % 500 != 0) Step();
                platform->Unplug(boardIndex);
                Step();
            } else if (point == Point::AtASend) {
                platform->Unplug(boardIndex);
                form->U_Data->setText("41");
                form->U_DataKeyDown(13);
            } else if (point == Point::BetweenPollerTicks) {
                platform->Unplug(boardIndex);
            } else {
                // A value waiting makes the tick read it and acknowledge it.
                board->InjectUsartReceive({'v'});
                const char before = point == Point::BeforeThePollersRead ? 'R' : 'W';
                hooked->beforeReport = [this, before](char direction) {
                    if (direction != before) return;
                    platform->Unplug(boardIndex);
                    hooked->beforeReport = nullptr;
                };
                Step();
                ASSERT_FALSE(hooked->beforeReport) << "the tick made no such report";
            }
            const long unpluggedAt = ms;
            while (ms - unpluggedAt < length.count()) Step();
            platform->Replug(boardIndex);
            Run(1200ms);  // two monitor ticks at least

            EXPECT_EQ(UsartRunning, 0);
            EXPECT_EQ(ActiveChannel, 0);
            EXPECT_EQ(form->U_Start->text(), "Start");
            EXPECT_FALSE(form->U_Start->isEnabled());
            EXPECT_FALSE(form->U_Send->isEnabled());
            EXPECT_EQ(form->PanelText(3), "STOPPED");
            EXPECT_EQ(form->PanelText(2), "Device Connected");
            EXPECT_TRUE(form->U_Apply->isEnabled());

            StartUsart();
            board->InjectUsartReceive({'z'});
            Run(5ms);
            EXPECT_TRUE(Received().endsWith("z")) << Received().toStdString();
        }
    }
    EXPECT_TRUE(errors.isEmpty());
}

// A thousand unplugs with the faults mixed in: unplugs of 1 to 40 ms; in
// some a gadget with the board's IDs and other strings takes the board's
// node, with the hotplug events dropped or the monitor's queue overflowing;
// in some the board comes back without answering for a while; the board
// comes back on its old node or a new one. No record may reach the gadget,
// every replug is found, and Apply/Start serves the USART again each time.
TEST_F(UsartUnplug, ChurnWithFaultsNeverReachesAnotherDeviceAndAlwaysRecovers) {
    auto gadgetBoard = std::make_shared<sim::SimBoard>();
    gadgetBoard->SetHistoryLimit(64);
    board->SetHistoryLimit(64);
    sim::SimInterface gadget;
    gadget.vendorId = device::BoardVendorId;
    gadget.productId = device::BoardProductId;
    gadget.manufacturer = "maker@example.net";
    gadget.product = "Gadget";
    gadget.board = gadgetBoard;
    gadget.present = false;
    const std::size_t gadgetIndex = platform->Add(gadget);

    int served = 0;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        SCOPED_TRACE(cycle);
        const bool gadgetTakesNode = cycle % 3 == 0;
        const bool dropEvents = cycle % 4 == 1 || cycle % 12 == 0;
        const bool overflow = cycle % 5 == 2;
        const bool silentForAWhile = cycle % 7 == 3;
        const bool newNode = cycle % 2 == 1;
        const long length = 1 + cycle % 40;

        board->InjectUsartReceive({'a'});
        Run(2ms);
        platform->SetDroppingChanges(dropEvents);
        platform->Unplug(boardIndex);
        const std::string oldNode = platform->Interface(boardIndex).path;
        if (gadgetTakesNode) {
            platform->Interface(gadgetIndex).path = oldNode;
            platform->Replug(gadgetIndex);
        }
        if (overflow) platform->LoseChanges();
        for (long t = 0; t < length; ++t) Step();
        if (gadgetTakesNode) platform->Unplug(gadgetIndex);
        if (newNode) platform->Interface(boardIndex).path = oldNode == "/dev/hidraw1" ? "/dev/hidraw2" : "/dev/hidraw1";
        platform->Interface(boardIndex).failGetFeature = silentForAWhile;
        platform->Replug(boardIndex);
        platform->SetDroppingChanges(false);
        Run(1000ms);
        if (silentForAWhile) {
            ASSERT_EQ(form->PanelText(2), "No Device");
            platform->Interface(boardIndex).failGetFeature = false;
            Run(1000ms);
        }
        ASSERT_EQ(form->PanelText(2), "Device Connected");
        ASSERT_EQ(HidLib.CurrentPath, platform->Interface(boardIndex).path);
        ASSERT_EQ(UsartRunning, 0);
        ASSERT_EQ(form->U_Start->text(), "Start");

        form->U_ApplyClick();
        form->U_StartClick();
        ASSERT_EQ(ActiveChannel, 1);
        form->U_Rec->clear();
        board->InjectUsartReceive({'z'});
        Run(3ms);
        ASSERT_EQ(form->U_Rec->toPlainText(), "z");
        ++served;
    }
    EXPECT_EQ(served, 1000);
    EXPECT_EQ(platform->Interface(gadgetIndex).reports, 0u);
    EXPECT_TRUE(gadgetBoard->Written().empty());
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
