// The device side of the receive poller through hidapi's hidraw backend, on
// a mocked kernel (umockdev) whose hidraw nodes are served by the simulated
// board: one poller tick, and FindDevice with 1, 8 and 32 foreign HID
// interfaces with and without the board. The timing runs in a child process
// under the umockdev preload library (velquor_hidapi_tick_child); this
// process holds the mocked devices and answers their ioctls.
//
// The mocked kernel adds its own redirection to every call (each feature
// report and each sysfs read crosses to this process), so these figures are
// an upper bound for a real kernel; they are shown beside the simulated
// platform's, not held to its target.
//
// Usage: velquor_hidapi_bench

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchResult.h"
#include "LookupScaling.h"
#include "MockHidBus.h"
#include "PreloadedProcess.h"
#include "core/Messages.h"

#ifndef VELQUOR_HIDAPI_TICK_CHILD
#error "VELQUOR_HIDAPI_TICK_CHILD must name the child program"
#endif

namespace {

using bench::LookupPoint;
using mockhid::DeviceSpec;
using mockhid::ForeignDevice;
using mockhid::MockHidBus;
using mockhid::PreloadedProcess;

std::vector<double> Fields(const std::string& answer) {
    std::vector<double> fields;
    std::istringstream in(answer);
    double v;
    while (in >> v) fields.push_back(v);
    return fields;
}

std::vector<double> Ask(PreloadedProcess& child, const std::string& command, std::size_t fields) {
    const std::string answer = child.Call(command, std::chrono::minutes(5));
    std::vector<double> v = Fields(answer);
    if (v.size() < fields) throw std::runtime_error("unexpected answer to \"" + command + "\": " + answer);
    return v;
}

// Foreign devices take turns being a keyboard and a mouse: one HID
// interface each.
int PlugForeign(MockHidBus& bus, int n) {
    const bool keyboard = n % 2 == 0;
    return bus.Plug(ForeignDevice(static_cast<unsigned short>(keyboard ? 0x04D9 : 0x093A),
                                  static_cast<unsigned short>(0x1000 + n), "Acme",
                                  keyboard ? "Keyboard" : "Optical Mouse",
                                  keyboard ? mockhid::KeyboardReportDescriptor() : mockhid::MouseReportDescriptor()));
}

void Run() {
    MockHidBus bus;

    // The board with its USART started and a peer that always has a byte
    // waiting, so every tick reads a value and acknowledges it.
    auto board = std::make_shared<sim::SimBoard>();
    dataexchange_t start{};
    msg::UsartStart(start);
    board->Write(start);
    board->InjectUsartReceive(std::vector<std::uint8_t>(200000, 'U'));
    DeviceSpec plug;
    plug.board = board;

    std::vector<int> foreign;
    for (int i = 0; i < 3; ++i) foreign.push_back(PlugForeign(bus, static_cast<int>(foreign.size())));
    const int boardId = bus.Plug(plug);

    PreloadedProcess child(VELQUOR_HIDAPI_TICK_CHILD, {});

    // One tick, on a set-up like the demo one: three foreign interfaces and the board.
    const auto tick = Ask(child, "tick 300 3", 5);
    std::printf("Receive-poller tick through hidapi on the mocked kernel (3 foreign HID interfaces and the board)\n");
    std::printf("  tick (lookup + read + acknowledgement) %9.2f us   values taken: %.0f of %.0f ticks\n",
                tick[0] / 1000, tick[1], tick[2]);
    std::printf("  per tick: %.2f enumerations, %.2f device opens\n\n", tick[3], tick[4]);
    bench::PrintResult("poller tick, hidapi on mocked kernel", bench::Format("%.3f ms", tick[0] / 1e6), bench::NoTarget,
                       bench::NoTarget);

    // The floor: two feature-report ioctls on a node kept open, same run.
    const auto floor = Ask(child, "floor 300 3", 1);
    const double ratio = tick[0] / floor[0];
    std::printf("  floor (write + read on an open node)    %9.2f us   tick / floor: %.2f\n\n", floor[0] / 1000, ratio);
    bench::PrintResult("poller tick / two-ioctl floor, hidapi", bench::Format("%.2f", ratio), "<= 1.5",
                       bench::Verdict(ratio <= 1.5));

    // A 10 s USART stream: the poller's ticks back to back.
    const auto stream = Ask(child, "stream 10000", 3);
    const double perThousand = stream[0] > 0 ? 1000.0 * stream[2] / stream[0] : 0;
    std::
        printf("10 s USART stream through hidapi: %.0f ticks, %.0f values, %.0f enumerations (%.2f per 1000 ticks)\n\n",
               stream[0], stream[1], stream[2], perThousand);
    bench::PrintResult("enumerations per 1000 poller ticks, 10 s stream", bench::Format("%.2f", perThousand), "<= 1",
                       bench::Verdict(perThousand <= 1.0));

#ifdef VELQUOR_HIDAPI_WINDOW_CHILD
    // The window's own 1 ms poller on this path, beside the simulated
    // platform's figure (velquor_poller_bench).
    {
        PreloadedProcess window(VELQUOR_HIDAPI_WINDOW_CHILD, {"5"}, {"QT_QPA_PLATFORM=offscreen"});
        const auto rate = Ask(window, "report", 2);
        std::printf("The window's 1 ms poller through hidapi: %.0f values/s (%.0f Timer2 ticks/s)\n\n", rate[0],
                    rate[1]);
        bench::PrintResult("values/s from the 1 ms poller, hidapi on mocked kernel", bench::Format("%.0f/s", rate[0]),
                           bench::NoTarget, bench::NoTarget);
        window.Finish();
    }
#endif

    // Lookups by number of foreign interfaces, with and without the board.
    std::printf("FindDevice through hidapi on the mocked kernel, by number of foreign HID interfaces\n");
    bench::PrintLookupHeader();
    // The mocked kernel's event queue to the child holds only a few events:
    // the child takes them after every plug change.
    const auto drain = [&child] { child.Call("drain", std::chrono::minutes(1)); };
    while (foreign.size() > 1) {
        bus.Unplug(foreign.back());
        foreign.pop_back();
        drain();
    }
    std::vector<LookupPoint> withBoard, withoutBoard;
    for (int count : {1, 8, 32}) {
        while (static_cast<int>(foreign.size()) < count) {
            foreign.push_back(PlugForeign(bus, static_cast<int>(foreign.size())));
            drain();
        }
        const int lookups = std::max(5, 160 / (count + 1));
        const std::string command = "lookup " + std::to_string(lookups) + " 3";
        for (bool present : {true, false}) {
            if (present && !bus.Plugged(boardId)) bus.Replug(boardId);
            if (!present && bus.Plugged(boardId)) bus.Unplug(boardId);
            const auto v = Ask(child, command, 5);
            if ((v[1] != 0) != present)
                throw std::runtime_error("the lookup " + std::string(present ? "missed the board" : "found a board"));
            LookupPoint p;
            p.foreign = count;
            p.interfaces = static_cast<int>(v[2]);
            p.nsPerLookup = v[0];
            p.enumerationsPerLookup = v[3];
            p.opensPerLookup = v[4];
            bench::PrintLookupRow(present ? "board present" : "no board", p);
            (present ? withBoard : withoutBoard).push_back(p);
        }
    }
    bench::ReportLookupSeries("FindDevice, hidapi, board present", withBoard);
    bench::ReportLookupSeries("FindDevice, hidapi, no board", withoutBoard);
    std::printf("\nHID ifaces: the count the lookup's enumeration returned.\n\n");
    child.Finish();
}

}  // namespace

int main(int, char** argv) {
    try {
        // Hotplug events reach the child only when sent under the preload.
        mockhid::RunUnderPreload(argv);
        Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velquor_hidapi_bench: %s\n", e.what());
        bench::PrintResult("hidapi benchmarks", "failed", bench::NoTarget, "MISS");
        return 1;
    }
    return 0;
}
