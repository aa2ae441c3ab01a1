// The device side of the receive poller on the simulated platform:
//  - one poller tick (FindDevice, a read, the acknowledgement of the value
//    read) on the demo set-up, against the 50 us target, with its parts;
//  - FindDevice with 1, 8 and 32 foreign HID interfaces, with and without
//    the board: platform work per lookup (enumerations, device opens) and
//    time, and whether the cost grows linearly. The literal walk, which
//    enumerates once more for every index past the list, is shown beside it.
//
// Usage: velquor_poll_bench

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchResult.h"
#include "LookupScaling.h"
#include "PollerTick.h"
#include "Timing.h"
#include "device/FindDevice.h"
#include "device/HIDLibrary.h"
#include "core/Messages.h"
#include "sim/SimPlatform.h"

namespace {

using bench::LookupPoint;

constexpr double TickTargetNs = 50000;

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

// Keeps the simulated board's USART busy (a byte always waiting) and its
// record of the traffic small, at a cost spread over thousands of ticks.
class BusyUsart {
public:
    explicit BusyUsart(sim::SimBoard& board) : board_(board) {
        dataexchange_t start{};
        msg::UsartStart(start);
        board_.Write(start);
        Refill();
    }
    void Tend() {
        if ((++calls_ & 4095) != 0) return;
        board_.ClearExchanges();
        board_.ClearWritten();
        if (board_.UsartPending() < 8192) Refill();
    }

private:
    void Refill() { board_.InjectUsartReceive(std::vector<std::uint8_t>(65536, 'U')); }
    sim::SimBoard& board_;
    unsigned long calls_ = 0;
};

void TickOnDemoSetup() {
    sim::DemoSetup demo = sim::MakeDemoSetup();
    HIDLibrary<dataexchange_t> lib{demo.platform};
    BusyUsart usart(*demo.board);
    dataexchange_t record{};

    long taken = 0, ticks = 0;
    const double tick = bench::NsPerCall([&] {
        taken += bench::PollerTick(lib, record) ? 1 : 0;
        ++ticks;
        usart.Tend();
    });
    const double lookup = bench::NsPerCall([&] {
        FindDevice(lib);
        usart.Tend();
    });
    const double read = bench::NsPerCall([&] {
        lib.ReceiveRecord(&record);
        usart.Tend();
    });
    const double ack = bench::NsPerCall([&] {
        msg::UsartAck(record);
        lib.SendRecord(&record);
        usart.Tend();
    });

    std::printf("Receive-poller tick on the simulated platform (demo set-up: %zu HID interfaces, the board last)\n",
                demo.platform->InterfaceCount());
    std::printf("  tick (lookup + read + acknowledgement) %9.2f us   values taken: %ld of %ld ticks\n", tick / 1000,
                taken, ticks);
    std::printf("    FindDevice                           %9.2f us\n", lookup / 1000);
    std::printf("    ReceiveRecord                        %9.2f us\n", read / 1000);
    std::printf("    UsartAck + SendRecord                %9.2f us\n\n", ack / 1000);

    bench::PrintResult("poller tick, simulated platform", bench::Format("%.2f us", tick / 1000),
                       bench::Format("< %.0f us", TickTargetNs / 1000),
                       bench::Verdict(tick < TickTargetNs && taken == ticks));
}

LookupPoint MeasureLookup(int foreign, bool withBoard, bool (*lookup)(HIDLibrary<dataexchange_t>&)) {
    auto platform = std::make_shared<sim::SimPlatform>();
    auto board = std::make_shared<sim::SimBoard>();
    for (int i = 0; i < foreign; ++i)
        platform->AddForeign("/dev/hidraw" + std::to_string(i), 0x046D, static_cast<unsigned short>(0xC000 + i));
    if (withBoard) platform->AddBoard(board, "/dev/hidraw" + std::to_string(foreign));
    HIDLibrary<dataexchange_t> lib{platform};

    LookupPoint p;
    p.foreign = foreign;
    p.interfaces = foreign + (withBoard ? 1 : 0);
    constexpr int Counted = 100;
    platform->ResetCounters();
    for (int i = 0; i < Counted; ++i) lookup(lib);
    p.enumerationsPerLookup = static_cast<double>(platform->Enumerations()) / Counted;
    p.opensPerLookup = static_cast<double>(platform->Opens()) / Counted;
    p.nsPerLookup = bench::NsPerCall([&] { lookup(lib); });
    return p;
}

void LookupScalingOnSim() {
    std::printf("FindDevice on the simulated platform, by number of foreign HID interfaces\n");
    bench::PrintLookupHeader();
    struct Series {
        const char* label;
        bool withBoard;
        bool (*lookup)(HIDLibrary<dataexchange_t>&);
        bool judged;
    };
    const Series series[] = {
        {"board present", true, FindDevice, true},
        {"no board", false, FindDevice, true},
        {"no board, literal walk (contrast)", false, FindDeviceFullWalk, false},
    };
    constexpr int Foreign[] = {1, 8, 32};
    constexpr int Rounds = 3;
    for (const Series& s : series) {
        // The counts take turns over a few rounds and each keeps its best
        // time, so a change in the machine's load hits all of them alike.
        std::vector<LookupPoint> points;
        for (int round = 0; round < Rounds; ++round) {
            for (std::size_t i = 0; i < std::size(Foreign); ++i) {
                const LookupPoint p = MeasureLookup(Foreign[i], s.withBoard, s.lookup);
                if (round == 0) points.push_back(p);
                else if (p.nsPerLookup < points[i].nsPerLookup) points[i].nsPerLookup = p.nsPerLookup;
            }
        }
        for (const LookupPoint& p : points) bench::PrintLookupRow(s.label, p);
        bench::ReportLookupSeries(std::string("FindDevice, simulated, ") + s.label, points, s.judged);
    }
    std::printf(
        "\nenums/lookup and opens: platform enumerations and device opens per lookup.\n"
        "growth: cost per added interface from 8 to 32 foreign against 1 to 8 (1 = linear).\n\n");
}

}  // namespace

int main() {
    TickOnDemoSetup();
    LookupScalingOnSim();
    return 0;
}
