// EEPROM jobs on a simulated 24C256 against the protocol's floor: the
// fewest reports the board's messages allow for the same work, and the
// time those take at a given time per report.
//
// The floor (two memory address bytes, 64-byte pages, n bytes):
//   read           start, device, 2 address bytes, stop, start, device+R,
//                  read begin, n - 1 fetches, read last, fetch, stop = n + 10
//   write          per page of k bytes: start, device, 2 address bytes,
//                  k data bytes, stop = k + 5; then a write cycle
//   write+verify   the page writes and their write cycles, then one
//                  sequential read of everything written = writes + n + 10
// Time floor: floor reports x time per report, plus a write cycle per page.
// At 0 ms per report the time per report is the simulated link's own cost,
// measured in the same run by sending the floor's count of reports bare.
//
// Reports are counted on the whole part (deterministic). Time is measured
// on a shorter range (--bytes, 512 bytes by default), each row run --repeats
// times with the rows interleaved, so a change in the machine's speed
// touches every row alike; the ratio shown is the median with min and max.
// The paced link waits like the simulated board's `--sim-fault delay=N`
// (sim/ReportPacer): to deadlines, so a late wake-up is not counted twice.
//
// Usage: velquor_eeprom_bench [--bytes N] [--repeats R]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchResult.h"
#include "core/EepromJob.h"
#include "core/Messages.h"
#include "sim/ReportPacer.h"
#include "sim/SimBoard.h"

namespace {

using Clock = std::chrono::steady_clock;

// The simulated board behind a link whose every report takes `perReport`,
// paced as the simulated platform paces it.
class PacedLink final : public BoardLink {
public:
    PacedLink(sim::SimBoard& board, std::chrono::microseconds perReport) : board_(board), perReport_(perReport) {}
    bool SendRecord(const dataexchange_t& r) override {
        pacer_.Wait(perReport_);
        board_.Write(r);
        return true;
    }
    bool ReceiveRecord(dataexchange_t& r) override {
        pacer_.Wait(perReport_);
        r = board_.Read();
        return true;
    }

private:
    sim::SimBoard& board_;
    std::chrono::microseconds perReport_;
    sim::ReportPacer pacer_;
};

struct Row {
    const char* name;
    mem::JobKind kind;
    bool verify;
    mem::VerifyPass pass;
    double reportTarget;
};

const Row Rows[] = {
    {"read", mem::JobKind::Read, false, mem::VerifyPass::AtEnd, 1.01},
    {"write", mem::JobKind::Write, false, mem::VerifyPass::AtEnd, 1.01},
    {"write+verify", mem::JobKind::Write, true, mem::VerifyPass::AtEnd, 1.02},
    {"write+verify per page", mem::JobKind::Write, true, mem::VerifyPass::PerPage, 0},
};

struct Floor {
    std::uint64_t reports = 0;
    std::uint32_t pages = 0;
};

Floor ProtocolFloor(const Row& row, const mem::EepromPart& part, std::uint32_t bytes) {
    const std::uint64_t read = bytes + 10;
    const std::uint32_t pages = (bytes + part.pageSize - 1) / part.pageSize;
    const std::uint64_t writes = static_cast<std::uint64_t>(bytes) + 5ull * pages;
    if (row.kind == mem::JobKind::Read) return {read, 0};
    return {writes + (row.verify ? read : 0), pages};
}

mem::JobOrder OrderFor(const Row& row, const mem::EepromPart& part, std::uint32_t bytes) {
    mem::JobOrder order;
    order.kind = row.kind;
    order.part = part;
    order.verifyWrites = row.verify;
    order.verifyPass = row.pass;
    if (row.kind == mem::JobKind::Read) {
        order.length = bytes;
    } else {
        std::vector<std::uint8_t> data(bytes);
        for (std::uint32_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
        order.image.Put(0, data);
    }
    return order;
}

struct Run {
    double seconds = 0;
    std::uint64_t reports = 0;
    std::uint64_t mismatches = 0;
};

Run RunJob(const mem::JobOrder& order, std::chrono::microseconds perReport) {
    sim::SimBoard board;
    board.SetHistoryLimit(64);
    PacedLink link(board, perReport);
    mem::SteadyJobClock clock;
    dataexchange_t record{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};
    mem::EepromJob job(order);
    const auto start = Clock::now();
    mem::RunJob(job, link, record, clock);
    return {std::chrono::duration<double>(Clock::now() - start).count(), job.Messages(), job.MismatchCount()};
}

// Seconds per report of the simulated link alone: fetches and writes in
// equal numbers, as a job's mix roughly is.
double BareLinkSecondsPerReport(std::uint64_t reports) {
    sim::SimBoard board;
    board.SetHistoryLimit(64);
    PacedLink link(board, std::chrono::microseconds(0));
    dataexchange_t record{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < reports; ++i) {
        if (i % 2 == 0) {
            msg::I2cWriteByte(record, static_cast<std::uint8_t>(i));
            static_cast<void>(link.SendRecord(record));
        } else {
            static_cast<void>(link.ReceiveRecord(record));
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(reports);
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t bytes = 512;
    int repeats = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--bytes") == 0)
            bytes = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 0));
        if (std::strcmp(argv[i], "--repeats") == 0) repeats = std::max(1, std::atoi(argv[i + 1]));
    }
    const mem::EepromPart part = *mem::FindPart("24C256");
    if (bytes == 0 || bytes > part.size) bytes = part.size;
    const double cycle = static_cast<double>(mem::DefaultWriteCycle.count()) / 1e6;

    // Reports, on the whole part.
    std::printf("24C256, all %u bytes: reports sent / protocol floor\n", part.size);
    for (const Row& row : Rows) {
        const Floor floor = ProtocolFloor(row, part, part.size);
        const Run run = RunJob(OrderFor(row, part, part.size), std::chrono::microseconds(0));
        const double ratio = static_cast<double>(run.reports) / static_cast<double>(floor.reports);
        std::printf("  %-22s %7llu / %7llu = %.4f%s\n", row.name, static_cast<unsigned long long>(run.reports),
                    static_cast<unsigned long long>(floor.reports), ratio, run.mismatches ? "  (mismatches!)" : "");
        const std::string measure = bench::Format("EEPROM 24C256 %s: reports / floor (%llu)", row.name,
                                                  static_cast<unsigned long long>(floor.reports));
        if (row.reportTarget > 0)
            bench::PrintResult(measure, bench::Format("%.4f", ratio), bench::Format("<= %.2f", row.reportTarget),
                               bench::Verdict(ratio <= row.reportTarget && run.mismatches == 0));
        else
            bench::PrintResult(measure, bench::Format("%.4f (a bad page found at once)", ratio), bench::NoTarget,
                               bench::NoTarget);
    }

    // Time, on `bytes`, repeats interleaved across the rows and report times.
    const int msList[] = {0, 1, 2};
    std::vector<double> ratios[3][4];
    std::printf("24C256, %u bytes, %d runs each, interleaved: time / (floor reports x time per report + cycles)\n",
                bytes, repeats);
    for (int rep = 0; rep < repeats; ++rep) {
        for (int m = 0; m < 3; ++m) {
            const std::chrono::microseconds perReport(msList[m] * 1000);
            for (std::size_t r = 0; r < std::size(Rows); ++r) {
                const Row& row = Rows[r];
                const Floor floor = ProtocolFloor(row, part, bytes);
                const double reportSeconds =
                    msList[m] == 0 ? BareLinkSecondsPerReport(floor.reports) : msList[m] / 1000.0;
                const double floorSeconds = static_cast<double>(floor.reports) * reportSeconds + floor.pages * cycle;
                const Run run = RunJob(OrderFor(row, part, bytes), perReport);
                ratios[m][r].push_back(run.seconds / floorSeconds);
                std::printf("  run %d, %d ms, %-22s %.3f s, floor %.3f s, %.3f\n", rep + 1, msList[m], row.name,
                            run.seconds, floorSeconds, run.seconds / floorSeconds);
            }
        }
    }
    for (int m = 0; m < 3; ++m) {
        for (std::size_t r = 0; r < std::size(Rows); ++r) {
            const Row& row = Rows[r];
            const Spread s = SpreadOf(ratios[m][r]);
            const std::string measure =
                msList[m] == 0 ? bench::Format("EEPROM 24C256 %s, 0 ms/report: time / bare link", row.name)
                               : bench::Format("EEPROM 24C256 %s, %d ms/report: time / floor", row.name, msList[m]);
            const std::string figure = bench::Format("%.3f (min %.3f, max %.3f)", s.median, s.min, s.max);
            // Held to the target: the default jobs at a real board's pace.
            const bool held = msList[m] > 0 && row.reportTarget > 0;
            if (held) bench::PrintResult(measure, figure, "<= 1.1", bench::Verdict(s.median <= 1.1));
            else bench::PrintResult(measure, figure, bench::NoTarget, bench::NoTarget);
        }
    }
    return 0;
}
