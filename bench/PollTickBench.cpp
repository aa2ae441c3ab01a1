// What one tick of the receive poller costs: a board lookup (FindDevice)
// followed by one ReceiveRecord, measured on the simulated platform.
//
// Prints, per set-up, the platform work per lookup (enumerations and device
// opens) and the time of one tick as a multiple of a bare ReceiveRecord.
// With no board present it also runs the literal walk, which enumerates
// once more for every interface index past the list, to show what stopping
// the walk early saves.
//
// Usage: velquor_poll_bench [iterations]   (default 20000, five runs each)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "device/FindDevice.h"
#include "device/HIDLibrary.h"
#include "sim/SimPlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

// The walk exactly as first described: every index up to the interface
// count is tried, each one past the list enumerating again.
bool FindDeviceFullWalk(HIDLibrary<dataexchange_t>& lib) {
    const std::string identity = DeviceIdentity();
    const int n = lib.Enumerate();
    for (int i = 0; i < n; ++i) {
        if (!lib.SelectDevice(static_cast<unsigned>(i))) continue;
        if (lib.DeviceName() == identity) return true;
    }
    return false;
}

struct Setup {
    std::shared_ptr<sim::SimPlatform> platform = std::make_shared<sim::SimPlatform>();
    std::shared_ptr<sim::SimBoard> board = std::make_shared<sim::SimBoard>();
    HIDLibrary<dataexchange_t> lib{platform};
};

// Board first (or absent), then `foreign` other interfaces.
std::unique_ptr<Setup> MakeSetup(int foreign, bool withBoard) {
    auto s = std::make_unique<Setup>();
    if (withBoard) s->platform->AddBoard(s->board, "/dev/hidraw0");
    for (int i = 0; i < foreign; ++i)
        s->platform->AddForeign("/dev/hidraw" + std::to_string(i + 1), 0x046D, static_cast<unsigned short>(0xC000 + i));
    // An unreachable board still gets a path to read from, as after an unplug.
    s->lib.CurrentPath = "/dev/hidraw0";
    return s;
}

// Nanoseconds per call of f: the best of a few runs of n calls, so a busy
// machine disturbs the figure less.
double TimePerCall(int n, const std::function<void()>& f, sim::SimBoard& board) {
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) {
            f();
            if ((i & 4095) == 4095) board.ClearExchanges(), board.ClearWritten();  // keep the trace small
        }
        const double perCall = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
        if (run == 0 || perCall < best) best = perCall;
    }
    board.ClearExchanges();
    board.ClearWritten();
    return best;
}

// A bare ReceiveRecord from the board among `foreign` other interfaces.
double BareReceive(int foreign, int iterations) {
    auto s = MakeSetup(foreign, true);
    dataexchange_t record{};
    return TimePerCall(iterations, [&] { s->lib.ReceiveRecord(&record); }, *s->board);
}

void Row(const char* label, int foreign, bool withBoard, int iterations, double bare,
         bool (*lookup)(HIDLibrary<dataexchange_t>&)) {
    auto s = MakeSetup(foreign, withBoard);
    dataexchange_t record{};

    s->platform->ResetCounters();
    constexpr int CountedLookups = 100;
    for (int i = 0; i < CountedLookups; ++i) lookup(s->lib);
    const double enumerations = static_cast<double>(s->platform->Enumerations()) / CountedLookups;
    const double opens = static_cast<double>(s->platform->Opens()) / CountedLookups;

    const double tick = TimePerCall(iterations, [&] {
        lookup(s->lib);
        s->lib.ReceiveRecord(&record);
    }, *s->board);

    std::printf("%-22s %10d %13.2f %8.2f %12.0f %13.1f\n", label, foreign + (withBoard ? 1 : 0), enumerations,
                opens, tick, tick / bare);
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    std::printf("Receive-poller tick (FindDevice + ReceiveRecord) on the simulated platform, %d ticks per row\n\n",
                iterations);
    std::printf("%-22s %10s %13s %8s %12s %13s\n", "set-up", "HID ifaces", "enums/lookup", "opens", "ns/tick",
                "tick/receive");
    for (int foreign : {3, 15, 63}) {
        const double bare = BareReceive(foreign, iterations);
        Row("board first", foreign, true, iterations, bare, FindDevice);
        Row("no board, early stop", foreign, false, iterations, bare, FindDevice);
        Row("no board, full walk", foreign, false, iterations, bare, FindDeviceFullWalk);
    }
    std::printf("\nopens: device opens per lookup (reading strings). tick/receive: one tick against a bare\n"
                "ReceiveRecord from the board among as many interfaces. Build without sanitizers\n"
                "(-DCMAKE_BUILD_TYPE=Release) for meaningful times.\n");
    return 0;
}
