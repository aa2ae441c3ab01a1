// The hidapi side of the poller benchmarks: run by velquor_hidapi_bench
// under the umockdev preload library, so hidapi sees the parent's mocked
// hidraw devices. It times the device work on the native platform and
// answers each command with one line starting with "= ", fields separated
// by tabs (the best of `runs` runs of `count` calls; times in nanoseconds):
//   tick <count> <runs>    = <ns/tick>\t<values taken>\t<ticks>\t<enums/tick>\t<opens/tick>
//   lookup <count> <runs>  = <ns/lookup>\t<found 0|1>\t<HID interfaces>\t<enums/lookup>\t<opens/lookup>
//   floor <count> <runs>   = <ns per pair>   (one feature-report write and one read on a node kept open)
//   stream <ms>            = <ticks>\t<values taken>\t<enumerations>   (poller ticks back to back for ms)
//   drain                  = ok   (takes the hotplug events waiting)
//   quit

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "CountingPlatform.h"
#include "PollerTick.h"
#include "Timing.h"
#include "device/FindDevice.h"
#include "device/HIDLibrary.h"
#include "device/HidLib.h"
#include "device/NativePlatform.h"

namespace {

struct Timed {
    double nsPerCall = 0;
    double enumerationsPerCall = 0;
    double opensPerCall = 0;
};

template <typename F>
Timed Time(bench::CountingPlatform& platform, long count, int runs, F&& f) {
    Timed t;
    for (int run = 0; run < runs; ++run) {
        platform.ResetCounters();
        const auto start = bench::Clock::now();
        for (long i = 0; i < count; ++i) f();
        const double ns = bench::SecondsSince(start) * 1e9 / static_cast<double>(count);
        if (run == 0 || ns < t.nsPerCall) t.nsPerCall = ns;
        t.enumerationsPerCall = static_cast<double>(platform.Enumerations()) / static_cast<double>(count);
        t.opensPerCall = static_cast<double>(platform.Opens()) / static_cast<double>(count);
    }
    return t;
}

}  // namespace

int main() {
    auto platform = std::make_shared<bench::CountingPlatform>(device::MakeNativePlatform());
    // The program's own HidLib (guarded), on the counting platform: a second
    // library would keep a hotplug monitor of its own that nobody drains.
    HidLib.UsePlatform(platform);
    HIDLibrary<dataexchange_t>& lib = HidLib;
    dataexchange_t record{};

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        long count = 1;
        int runs = 1;
        in >> command >> count >> runs;
        count = std::max(1L, count);
        runs = std::max(1, runs);
        std::ostringstream answer;
        if (command == "quit") break;
        if (command == "tick") {
            long taken = 0, ticks = 0;
            const Timed t = Time(*platform, count, runs, [&] {
                taken += bench::PollerTick(lib, record) ? 1 : 0;
                ++ticks;
            });
            answer << t.nsPerCall << '\t' << taken << '\t' << ticks << '\t' << t.enumerationsPerCall << '\t'
                   << t.opensPerCall;
        } else if (command == "drain") {
            lib.TakeDeviceChanges();
            answer << "ok";
        } else if (command == "floor") {
            // The least two feature-report ioctls can cost: the board's node
            // opened once, then a write and a read per pair.
            if (!FindDevice(lib)) {
                answer << "no board";
            } else if (device::HidHandle h = platform->Open(lib.CurrentPath)) {
                unsigned char report[HIDLibrary<dataexchange_t>::ReportLength] = {};
                const Timed t = Time(*platform, count, runs, [&] {
                    report[0] = 0;
                    platform->SetFeature(h, report, sizeof report);
                    report[0] = 0;
                    platform->GetFeature(h, report, sizeof report);
                });
                platform->Close(h);
                answer << t.nsPerCall;
            } else {
                answer << "cannot open the board";
            }
        } else if (command == "stream") {
            platform->ResetCounters();
            long taken = 0, ticks = 0;
            const auto start = bench::Clock::now();
            while (bench::SecondsSince(start) * 1000 < static_cast<double>(count)) {
                taken += bench::PollerTick(lib, record) ? 1 : 0;
                ++ticks;
            }
            answer << ticks << '\t' << taken << '\t' << platform->Enumerations();
        } else if (command == "lookup") {
            bool found = false;
            const Timed t = Time(*platform, count, runs, [&] { found = FindDevice(lib); });
            const int interfaces = lib.Enumerate();
            answer << t.nsPerCall << '\t' << (found ? 1 : 0) << '\t' << interfaces << '\t' << t.enumerationsPerCall
                   << '\t' << t.opensPerCall;
        } else {
            answer << "unknown command";
        }
        std::cout << "= " << answer.str() << std::endl;
    }
    return 0;
}
