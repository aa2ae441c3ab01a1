// Unplug churn on the real HID path: the board is unplugged while the
// USART is served, at a different point of the poller's cycle each time; a
// foreign device appears on the node it freed, and the board comes back on
// another hidraw number. Every cycle: nothing reaches a device that is not
// the board, the replug is found, the USART shows stopped and serves again
// after Apply/Start. Over the run the process's open descriptors (sockets
// included) stay flat.
//
// VELQUOR_CHURN_CYCLES sets the number of cycles (default 200); the soak
// script's churn mode runs 1,000.

#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "MockedWindow.h"
#include "ReportDescriptors.h"
#include "device/HidLib.h"
#include "ui/ChannelState.h"

namespace mockhid {
namespace {

using namespace std::chrono_literals;

int Cycles() {
    const char* text = std::getenv("VELQUOR_CHURN_CYCLES");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 200;
}

class UnplugChurn : public MockedWindow {};

TEST_F(UnplugChurn, EveryReplugIsFoundAndServedWithNothingSentElsewhereAndDescriptorsFlat) {
    // Two foreign devices take turns on the node the board frees: one with
    // the board's IDs and other strings, one keyboard. One of them is always
    // plugged, so the board comes back on the other's number.
    DeviceSpec gadgetSpec = ForeignDevice(0x16C0, 0x05DC, "maker@example.net", "Gadget", BoardReportDescriptor());
    gadgetSpec.board = std::make_shared<sim::SimBoard>();
    int waiting = bus.Plug(gadgetSpec);
    int plugged = bus.Plug(ForeignDevice(0x046D, 0xC31C, "Acme", "Office Keyboard", KeyboardReportDescriptor()));
    bus.Unplug(waiting);
    const int gadgets[] = {waiting, plugged};
    Run(1000ms);
    ASSERT_TRUE(ShowsBoardFound());
    StartUsart();

    const int cycles = Cycles();
    const auto started = std::chrono::steady_clock::now();
    int descriptorsAtStart = -1, descriptorsMax = 0, found = 0, served = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        if (cycle == std::min(2, cycles - 1)) descriptorsAtStart = OpenDescriptors();  // after the first lazy set-ups
        descriptorsMax = std::max(descriptorsMax, OpenDescriptors());

        ASSERT_EQ(ActiveChannel, Channel::Usart);
        bus.ClearFeatureCalls(board);
        BoardReceives({'a'});
        Run(2ms);

        // The unplug: between poller ticks, before its read, or before its
        // acknowledgement of a value.
        const std::string oldNode = bus.Node(board);
        const int point = cycle % 3;
        if (point == 0) {
            bus.Unplug(board);
        } else {
            BoardReceives({'v'});
            const char before = point == 1 ? 'R' : 'W';
            hooked->beforeReport = [this, before](char direction) {
                if (direction != before) return;
                hooked->beforeReport = nullptr;
                bus.Unplug(board);
            };
            Step();
            ASSERT_FALSE(hooked->beforeReport) << "the tick made no such report";
        }
        bus.Replug(waiting);
        ASSERT_EQ(bus.Node(waiting), oldNode);
        Run(std::chrono::milliseconds(1 + cycle % 40));
        bus.Unplug(plugged);
        bus.Replug(board);
        ASSERT_NE(bus.Node(board), oldNode);
        std::swap(waiting, plugged);

        Run(1000ms);
        ASSERT_TRUE(ShowsUsartStopped());
        ASSERT_TRUE(ShowsBoardFound());
        ++found;

        StartUsart();
        ASSERT_EQ(ActiveChannel, Channel::Usart);
        form->U_Rec->clear();
        BoardReceives({'z'});
        Run(3ms);
        ASSERT_EQ(Received(), "z");
        ++served;
    }
    form->U_Start->click();  // the USART stopped, the window idle
    Run(1000ms);
    const int descriptorsAtEnd = OpenDescriptors();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    for (const int g : gadgets) {
        EXPECT_TRUE(bus.FeatureCalls(g).empty()) << "a record reached " << bus.Node(g);
    }
    EXPECT_EQ(found, cycles);
    EXPECT_EQ(served, cycles);
    // Flat: a few descriptors of jitter (the mocked kernel closes its side of
    // a connection on its own thread), no growth with the cycles.
    EXPECT_LE(descriptorsAtEnd, descriptorsAtStart + 4);
    EXPECT_LE(descriptorsMax, descriptorsAtStart + 8);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    std::cout << "churn: " << cycles << " cycles in " << seconds << " s; replugs found " << found
              << ", USART served again " << served << "; open descriptors at start " << descriptorsAtStart
              << ", at end " << descriptorsAtEnd << ", most " << descriptorsMax << "\n";
}

}  // namespace
}  // namespace mockhid
