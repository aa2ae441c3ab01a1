// The USART after an unplug of the board, on the real HID path: for unplugs
// of 30 ms, 300 ms and 3 s at points of the window's cycle, the window shows
// the USART stopped, finds the board again after the replug, and Apply/Start
// serves it again. The unplug lasts its length in real time as well, so the
// hotplug events and the mocked kernel's own work happen as they would.

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

#include "MockedWindow.h"
#include "device/HidLib.h"
#include "ui/ChannelState.h"

namespace mockhid {
namespace {

using namespace std::chrono_literals;

using Point = UnplugPoint;

class UsartReplug : public MockedWindow {
protected:
    // Unplugs the board at the point; returns when it is gone.
    void UnplugAt(Point point) {
        switch (point) {
            case Point::AtAMonitorTick:
                StepToMonitorTick();
                bus.Unplug(board);
                Step();
                break;
            case Point::AtASend:
                bus.Unplug(board);
                form->U_Data->setText("41");
                form->U_DataKeyDown(13);
                break;
            case Point::BetweenPollerTicks: bus.Unplug(board); break;
            case Point::BeforeThePollersRead:
            case Point::BeforeThePollersAcknowledgement: {
                // A value waiting makes the tick read it and acknowledge it.
                BoardReceives({'v'});
                const char before = point == Point::BeforeThePollersRead ? 'R' : 'W';
                hooked->beforeReport = [this, before](char direction) {
                    if (direction != before) return;
                    hooked->beforeReport = nullptr;
                    bus.Unplug(board);
                };
                Step();
                ASSERT_FALSE(hooked->beforeReport) << "the tick made no such report";
                break;
            }
        }
    }
};

TEST_F(UsartReplug, AnyUnplugShowsTheUsartStoppedAndApplyStartServesItAgain) {
    const Point points[] = {Point::BetweenPollerTicks, Point::BeforeThePollersRead,
                            Point::BeforeThePollersAcknowledgement, Point::AtAMonitorTick, Point::AtASend};
    std::ostringstream table;
    table << std::left << std::setw(10) << "unplug" << std::setw(38) << "point" << std::setw(16) << "stopped shown"
          << std::setw(14) << "found again"
          << "receives after Apply/Start\n";
    StartUsart();
    ASSERT_EQ(ActiveChannel, Channel::Usart);
    for (const auto length : {30ms, 300ms, 3000ms}) {
        for (const Point point : points) {
            const std::string what =
                std::string(UnplugPointName(point)) + ", " + std::to_string(length.count()) + " ms";
            SCOPED_TRACE(what);
            form->U_Rec->clear();
            Run(7ms);
            ASSERT_EQ(form->PanelText(Panel::Bus), "USART Started");

            const auto unplugged = std::chrono::steady_clock::now();
            const long unpluggedAt = ms;
            UnplugAt(point);
            while (ms - unpluggedAt < length.count()) Step();
            std::this_thread::sleep_until(unplugged + length);
            bus.Replug(board);
            Run(1200ms);  // two monitor ticks at least

            const ::testing::AssertionResult stopped = ShowsUsartStopped();
            const ::testing::AssertionResult found = ShowsBoardFound();
            EXPECT_TRUE(stopped);
            EXPECT_TRUE(found);

            StartUsart();
            BoardReceives({'z'});
            Run(5ms);
            const bool receives = ActiveChannel == Channel::Usart && Received().endsWith("z");
            EXPECT_TRUE(receives) << "received: \"" << Received().toStdString() << "\"";
            table << std::setw(10) << (std::to_string(length.count()) + " ms") << std::setw(38)
                  << UnplugPointName(point) << std::setw(16) << (stopped ? "yes" : "NO") << std::setw(14)
                  << (found ? "yes" : "NO") << (receives ? "yes" : "NO") << "\n";
        }
    }
    std::cout << table.str();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

}  // namespace
}  // namespace mockhid
