// How many transmit records a long send may run before the board is read
// (UsartSendsPerRead in core/UsartPacing.h): 4,096 bytes are sent as the
// bridge's relay sends them, in runs of N each followed by a read, on a
// quiet line and on a busy one (it echoes each byte sent and brings one of
// its own every eighth report). Time is counted in reports, the
// board's unit of work (one per byte sent, two per byte taken, one for a
// read that finds nothing), so the figures are the same on any machine.
//
// For each N it prints the send rate against a send that never reads: the
// reports that take a byte are work either way, so what pacing costs is the
// reads that find nothing (on the quiet line, one a run); and the most
// bytes the board held unread on the busy line (what its receive buffer
// must hold). The chosen N is the shortest whose send rate stays within 10 %.
//
// Usage: velquor_usart_pacing_bench

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "BenchResult.h"
#include "session/BoardBus.h"
#include "cli/UsartRelay.h"
#include "core/UsartPacing.h"
#include "device/FindDevice.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

constexpr std::size_t SendBytes = 4096;
constexpr std::size_t PeerEvery = 8;  // reports between two bytes of the line's own

struct Figures {
    double sendRate;         // bytes sent per report not spent taking a byte
    std::size_t mostUnread;  // bytes the board held unread at most
};

Figures Run(std::size_t n, bool busy) {
    auto platform = std::make_shared<sim::SimPlatform>();
    auto board = std::make_shared<sim::SimBoard>();
    platform->AddBoard(board, "/dev/hidraw0");
    board->SetHistoryLimit(1024);
    board->SetUsartPeerMode(busy ? sim::SimBoard::UsartPeerMode::Loopback : sim::SimBoard::UsartPeerMode::Silent);
    HIDLibrary<dataexchange_t> lib{platform};
    session::BoardBus link{lib};
    FindDevice(lib);
    const seq::UsartSettings settings = seq::UsartSettingsFromText("115200", "8", 0, 0, 0);
    link.UsartConfigure(settings);
    link.UsartStart();
    std::ostringstream err;
    cli::UsartRelay relay(link, settings, 115200, err, 1u << 24);

    std::size_t peerDue = 0, mostUnread = 0, sent = 0, emptyReads = 0;
    const auto advance = [&](std::size_t newReports) {
        peerDue += newReports;
        if (busy && peerDue >= PeerEvery) {
            board->InjectUsartReceive(std::vector<std::uint8_t>(peerDue / PeerEvery, 0x42));
            peerDue %= PeerEvery;
        }
        mostUnread = std::max(mostUnread, board->UsartPending());
    };
    while (sent < SendBytes) {
        const std::size_t run = std::min(n, SendBytes - sent);
        for (std::size_t i = 0; i < run; ++i) {
            link.UsartSend({static_cast<std::uint8_t>(i)});
            advance(1);
        }
        sent += run;
        // What has come is taken, as the relay's Pump does.
        const std::size_t taken = relay.Poll(true);
        relay.Consume(relay.Held());
        if (taken == 0) ++emptyReads;
        advance(2 * taken + 1);
    }
    return {static_cast<double>(sent) / static_cast<double>(sent + emptyReads), mostUnread};
}

}  // namespace

int main() {
    const std::vector<std::size_t> lengths = {1, 2, 4, 8, 16, 32, 64, 256, SendBytes};
    const double unpaced = Run(SendBytes, false).sendRate;
    std::printf("%-6s %-34s %s\n", "N", "send rate against unpaced (quiet)", "most unread (busy line)");
    std::size_t chosen = 0;
    for (const std::size_t n : lengths) {
        const double rate = Run(n, false).sendRate / unpaced;
        if (chosen == 0 && rate >= 0.9) chosen = n;
        std::printf("%-6zu %-34.3f %zu\n", n, rate, Run(n, true).mostUnread);
    }
    std::printf("shortest run within 10 %% of the unpaced send rate: N = %zu; in use: %zu\n", chosen,
                UsartSendsPerRead);
    const Figures used = Run(UsartSendsPerRead, false), usedBusy = Run(UsartSendsPerRead, true);
    const Figures unpacedBusy = Run(SendBytes, true);
    const double rate = used.sendRate / unpaced;
    bench::PrintResult("USART sends per read: send rate against unpaced", bench::Format("%.3f", rate), ">= 0.90",
                       bench::Verdict(rate >= 0.9));
    bench::PrintResult("USART sends per read: most bytes unread on a busy line",
                       bench::Format("%zu (unpaced %zu)", usedBusy.mostUnread, unpacedBusy.mostUnread), bench::NoTarget,
                       bench::NoTarget);
    return 0;
}
