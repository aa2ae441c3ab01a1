// How many received bytes a second `usart bridge` hands its client, through
// the pseudo-terminal and through the RFC 2217 port, beside the rate of its
// own board-side poller with nobody to hand them to. The bridge must not be
// the bottleneck: each client figure is held to 95 % of the poller's.
//
// All in one process on the simulated board: the bridge runs in a thread as
// `usart bridge` runs it, the client reads in this one. The board has a
// long text waiting (printable bytes, so the telnet stream has nothing to
// escape and every byte counts once).
//
// Usage: velquor_bridge_bench [bytes]   (default 300000)

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchResult.h"
#include "Timing.h"
#include "cli/Bridge.h"
#include "cli/Commands.h"
#include "cli/Rfc2217.h"
#include "cli/UsartRelay.h"
#include "device/FindDevice.h"
#include "session/BoardBus.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

constexpr double TargetShare = 0.95;

std::vector<std::uint8_t> Text(std::size_t n) {
    std::vector<std::uint8_t> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<std::uint8_t>(0x20 + i % 95);
    return t;
}

// A simulated board whose peer answers the first byte it gets with a long
// text, and the bridge's link to it.
struct Board {
    std::shared_ptr<sim::SimPlatform> platform = std::make_shared<sim::SimPlatform>();
    std::shared_ptr<sim::SimBoard> board = std::make_shared<sim::SimBoard>();
    HIDLibrary<dataexchange_t> lib{platform};
    session::BoardBus link{lib};
    seq::UsartSettings settings = seq::UsartSettingsFromText("115200", "8", 0, 0, 0);
    std::ostringstream err;

    explicit Board(std::size_t bytes) {
        platform->AddBoard(board, "/dev/hidraw0");
        board->SetHistoryLimit(1024);
        board->SetUsartPeer([text = Text(bytes)](std::uint8_t) { return text; });
        FindDevice(lib);
        link.UsartConfigure(settings);
        link.UsartStart();
    }
};

// Bytes a second the relay's poller takes from the board by itself, from
// the byte that asks for the text to the text's last byte.
double PollerRate(std::size_t bytes) {
    Board b(bytes);
    cli::UsartRelay relay(b.link, b.settings, 115200, b.err);
    const std::uint8_t ask = '?';
    const auto start = bench::Clock::now();
    relay.Queue(&ask, 1);
    std::size_t taken = relay.Pump(true) - 1;  // the asking byte out, and a first read
    relay.Consume(relay.Held());
    while (taken < bytes) {
        const std::size_t n = relay.Poll(true);
        if (n == 0) break;
        taken += n;
        relay.Consume(relay.Held());
    }
    return static_cast<double>(taken) / bench::SecondsSince(start);
}

// When the client asked for the text, and when its last byte came.
struct Span {
    bench::Clock::time_point first, last;
};

// Runs a bridge in a thread while `client` asks for the text and reads it;
// returns bytes a second from the asking to the last byte.
double ThroughBridge(std::size_t bytes, const std::function<int(cli::UsartRelay&, std::ostream&)>& serve,
                     const std::function<std::size_t(std::size_t, Span&)>& client) {
    Board b(bytes);
    cli::UsartRelay relay(b.link, b.settings, 115200, b.err);
    std::ostringstream out;
    cli::ClearStopRequest();
    std::thread bridge([&] { serve(relay, out); });
    Span span;
    const std::size_t got = client(bytes, span);
    cli::RequestStop();
    bridge.join();
    cli::ClearStopRequest();
    if (got < bytes) std::printf("  a client got %zu of %zu bytes\n", got, bytes);
    return static_cast<double>(got) / std::chrono::duration<double>(span.last - span.first).count();
}

// Asks for the text with one byte, then reads until it all came or
// nothing came for 5 s. count: the data bytes in a chunk.
std::size_t ReadAll(int fd, std::size_t bytes, Span& span,
                    const std::function<std::size_t(const std::uint8_t*, std::size_t)>& count) {
    std::size_t got = 0;
    std::uint8_t buf[65536];
    const std::uint8_t ask = '?';
    span.first = bench::Clock::now();
    if (::write(fd, &ask, 1) != 1) return 0;
    while (got < bytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got += count(buf, static_cast<std::size_t>(n));
        span.last = bench::Clock::now();
    }
    return got;
}

double ThroughPty(std::size_t bytes) {
    const std::string link =
        (std::filesystem::temp_directory_path() / ("velquor-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove(link);
    return ThroughBridge(
        bytes, [&](cli::UsartRelay& relay, std::ostream& out) { return cli::RunPtyBridge(relay, link, out, out); },
        [&](std::size_t n, Span& span) -> std::size_t {
            for (int i = 0; i < 500 && !std::filesystem::exists(link); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY);
            if (fd < 0) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the bridge sees the client
            termios t{};
            ::tcgetattr(fd, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
            const std::size_t got = ReadAll(fd, n, span, [](const std::uint8_t*, std::size_t k) { return k; });
            ::close(fd);
            return got;
        });
}

int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

double ThroughRfc2217(std::size_t bytes) {
    cli::ListenAddress at;
    at.port = static_cast<std::uint16_t>(FreePort());
    return ThroughBridge(
        bytes,
        [&](cli::UsartRelay& relay, std::ostream& out) {
            return cli::RunNetBridge(relay, at, std::chrono::milliseconds(0), out, out);
        },
        [&](std::size_t n, Span& span) -> std::size_t {
            int fd = -1;
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(at.port);
            for (int i = 0; i < 500; ++i) {
                fd = ::socket(AF_INET, SOCK_STREAM, 0);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
                ::close(fd);
                fd = -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (fd < 0) return 0;
            using namespace cli::rfc2217;
            const std::uint8_t hello[] = {Iac, Will, OptComPort, Iac, Do, OptComPort};
            if (::send(fd, hello, sizeof hello, 0) != static_cast<ssize_t>(sizeof hello)) return 0;
            // The session is a telnet one from its first byte: the text is
            // asked for after the negotiation.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The server's answers are three-byte commands; the text has no IAC.
            int skip = 0;
            const std::size_t got = ReadAll(fd, n, span, [&skip](const std::uint8_t* d, std::size_t k) {
                std::size_t data = 0;
                for (std::size_t i = 0; i < k; ++i) {
                    if (skip > 0) --skip;
                    else if (d[i] == Iac) skip = 2;
                    else ++data;
                }
                return data;
            });
            ::close(fd);
            return got;
        });
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300000;
    // Each figure is the best of a few runs, taken in turns, so that a busy
    // moment on a shared machine disturbs the comparison less.
    double poller = 0, pty = 0, net = 0;
    for (int run = 0; run < 5; ++run) {
        poller = std::max(poller, PollerRate(bytes));
        pty = std::max(pty, ThroughPty(bytes));
        net = std::max(net, ThroughRfc2217(bytes));
    }
    std::printf("bridge board-side poller: %.0f bytes/s\n", poller);
    std::printf("through the pseudo-terminal: %.0f bytes/s (%.1f %%)\n", pty, 100 * pty / poller);
    std::printf("through the RFC 2217 port: %.0f bytes/s (%.1f %%)\n", net, 100 * net / poller);
    bench::PrintResult("bridge poller, simulated board", bench::Format("%.0f bytes/s", poller), bench::NoTarget,
                       bench::NoTarget);
    bench::PrintResult("bridge through the pseudo-terminal",
                       bench::Format("%.0f bytes/s, %.1f %% of the poller", pty, 100 * pty / poller),
                       ">= 95 % of the poller", bench::Verdict(pty >= TargetShare * poller));
    bench::PrintResult("bridge through the RFC 2217 port",
                       bench::Format("%.0f bytes/s, %.1f %% of the poller", net, 100 * net / poller),
                       ">= 95 % of the poller", bench::Verdict(net >= TargetShare * poller));
    return 0;
}
