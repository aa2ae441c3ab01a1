// Reading and writing-and-verifying a whole 24C256 (32 KiB) on the simulated
// board, with each report taking 0, 1 or 2 ms as a real board's feature
// reports do. Each time is set against its floor: the reports the protocol
// needs times the time per report, plus the write cycles. The job's own
// work shows as the ratio above 1.
//
// Usage: velquor_eeprom_bench [--bytes N]   (N: a shorter range, for a quick look)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "BenchResult.h"
#include "core/EepromJob.h"
#include "sim/SimBoard.h"

namespace {

using Clock = std::chrono::steady_clock;

// The simulated board behind a link whose every report takes `perReport`
// from the moment it is asked for, as a real board's feature report keeps
// the caller waiting; the host's own work between reports comes on top.
// The wait sleeps to shortly before the end and spins the rest, so a
// sleep's wake-up lateness is not counted as the job's.
class PacedLink final : public BoardLink {
public:
    PacedLink(sim::SimBoard& board, std::chrono::microseconds perReport) : board_(board), perReport_(perReport) {}
    bool SendRecord(const dataexchange_t& r) override {
        Pace();
        board_.Write(r);
        return true;
    }
    bool ReceiveRecord(dataexchange_t& r) override {
        Pace();
        r = board_.Read();
        return true;
    }

private:
    void Pace() {
        if (perReport_.count() == 0) return;
        const auto until = Clock::now() + perReport_;
        const auto early = until - std::chrono::microseconds(250);
        if (Clock::now() < early) std::this_thread::sleep_until(early);
        while (Clock::now() < until) {
        }
    }

    sim::SimBoard& board_;
    std::chrono::microseconds perReport_;
};

double RunOne(const mem::JobOrder& order, std::chrono::microseconds perReport, std::uint64_t& messages) {
    sim::SimBoard board;
    board.SetHistoryLimit(64);
    PacedLink link(board, perReport);
    mem::SteadyJobClock clock;
    dataexchange_t record{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};
    mem::EepromJob job(order);
    const auto start = Clock::now();
    mem::RunJob(job, link, record, clock);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    messages = job.Messages();
    if (job.MismatchCount() != 0)
        std::printf("  (%llu mismatches!)\n", static_cast<unsigned long long>(job.MismatchCount()));
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t bytes = 32768;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--bytes") == 0)
            bytes = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 0));
    const mem::EepromPart part = *mem::FindPart("24C256");
    if (bytes == 0 || bytes > part.size) bytes = part.size;

    mem::JobOrder read;
    read.kind = mem::JobKind::Read;
    read.part = part;
    read.length = bytes;
    mem::JobOrder write;
    write.kind = mem::JobKind::Write;
    write.part = part;
    std::vector<std::uint8_t> data(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    write.image.Put(0, data);
    const std::uint32_t pages = (bytes + part.pageSize - 1) / part.pageSize;

    std::printf("24C256, %u bytes: read %llu reports; write and verify %llu reports and %u write cycles of %lld us\n",
                bytes, static_cast<unsigned long long>(mem::MessagesNeeded(read)),
                static_cast<unsigned long long>(mem::MessagesNeeded(write)), pages,
                static_cast<long long>(write.writeCycle.count()));

    for (const int ms : {0, 1, 2}) {
        const std::chrono::microseconds perReport(ms * 1000);
        for (const mem::JobOrder* order : {&read, &write}) {
            const char* what = order == &read ? "read" : "write and verify";
            std::uint64_t messages = 0;
            const double seconds = RunOne(*order, perReport, messages);
            const double cycles = order == &write ? pages * static_cast<double>(write.writeCycle.count()) / 1e6 : 0.0;
            const double floor = static_cast<double>(messages) * ms / 1000.0 + cycles;
            std::printf("  %d ms per report, %s: %.3f s (floor %.3f s)\n", ms, what, seconds, floor);
            const std::string measure = bench::Format("24C256 %s, %d ms per report", what, ms);
            if (floor > 0.0 && ms > 0) {
                const double ratio = seconds / floor;
                bench::PrintResult(measure, bench::Format("%.3f x floor", ratio), "<= 1.1",
                                   bench::Verdict(ratio <= 1.1));
            } else {
                // No report time: the job's own cost beside the write cycles.
                bench::PrintResult(measure, bench::Format("%.3f s (%.3f s of write cycles)", seconds, cycles),
                                   bench::NoTarget, bench::NoTarget);
            }
        }
    }
    return 0;
}
