// The bridge's network port stepped in-process on the simulated board's
// USART loopback, with real sockets on 127.0.0.1 (and ::1): what a client
// can make it hold, what each client receives, half-close, reconnecting at
// once, the idle limit and the second client's refusal. Every wait is a
// bounded number of rounds until a condition holds.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/BridgeNet.h"
#include "device/FindDevice.h"
#include "session/BoardBus.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using cli::NetBridge;
namespace rfc = cli::rfc2217;

// A client socket, non-blocking once connected.
struct Client {
    int fd = -1;
    Client() = default;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // The bytes the socket holds now; false once the bridge closed it.
    bool ReadInto(Bytes& into) {
        std::uint8_t buf[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                into.insert(into.end(), buf, buf + n);
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // How many of the bytes the socket took now.
    std::size_t SendSome(const std::uint8_t* data, std::size_t n) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        return w > 0 ? static_cast<std::size_t>(w) : 0;
    }
};

class BridgeNet : public ::testing::Test {
protected:
    void SetUp() override {
        platform->AddBoard(board, "/dev/hidraw1");
        ASSERT_TRUE(FindDevice(lib));
        link.UsartConfigure(seq::UsartSettingsFromText("115200", "8", 0, 0, 0));
        link.UsartStart();
        board->SetUsartPeerMode(sim::SimBoard::UsartPeerMode::Loopback);
    }

    // A bridge on the loopback address; quiet shortened so that many
    // clients in a row take little time (the rule is the same).
    NetBridge& Start(cli::NetBridgeTimes times = Times()) {
        bridge = std::make_unique<NetBridge>(relay, err, times);
        const std::string why = bridge->Listen({"127.0.0.1", 0});
        EXPECT_EQ(why, "");
        port = static_cast<std::uint16_t>(std::stoi(bridge->Where().substr(bridge->Where().rfind(':') + 1)));
        return *bridge;
    }
    static cli::NetBridgeTimes Times() {
        cli::NetBridgeTimes t;
        t.quiet = std::chrono::milliseconds(20);
        return t;
    }

    std::unique_ptr<Client> Connect(int receiveBuffer = 0) {
        auto c = std::make_unique<Client>();
        c->fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) ::setsockopt(c->fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the handshake from the listener's queue.
        EXPECT_EQ(::connect(c->fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        ::fcntl(c->fd, F_SETFL, ::fcntl(c->fd, F_GETFL) | O_NONBLOCK);
        return c;
    }

    // Steps the bridge until the condition holds, for a bounded number of
    // rounds (each waits a few milliseconds at most).
    bool StepUntil(const std::function<bool()>& condition, int rounds = 50000) {
        for (int i = 0; i < rounds; ++i) {
            if (condition()) return true;
            bridge->Step();
        }
        return condition();
    }

    // Sends all of data, stepping the bridge meanwhile.
    bool SendAll(Client& c, const Bytes& data) {
        std::size_t at = 0;
        return StepUntil([&] {
            at += c.SendSome(data.data() + at, data.size() - at);
            return at == data.size();
        });
    }

    // Reads until n bytes came (or the bridge closed the socket).
    Bytes ReadAtLeast(Client& c, std::size_t n) {
        Bytes got;
        bool open = true;
        StepUntil([&] {
            open = c.ReadInto(got) && open;
            return got.size() >= n || !open;
        });
        return got;
    }

    std::shared_ptr<sim::SimPlatform> platform = std::make_shared<sim::SimPlatform>();
    std::shared_ptr<sim::SimBoard> board = std::make_shared<sim::SimBoard>();
    HIDLibrary<dataexchange_t> lib{platform};
    session::BoardBus link{lib};
    std::ostringstream err;
    cli::UsartRelay relay{link, seq::UsartSettingsFromText("115200", "8", 0, 0, 0), 115200, err};
    std::unique_ptr<NetBridge> bridge;
    std::uint16_t port = 0;
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST_F(BridgeNet, ASubnegotiationWithNoEndHoldsNoMoreThanTheCapAndTheSessionGoesOn) {
    Start();
    auto c = Connect();
    ASSERT_TRUE(SendAll(*c, {rfc::Iac, rfc::Sb, rfc::OptComPort, rfc::Signature}));
    // 8 MiB of a value that never ends, checked after every round.
    const Bytes chunk(64 * 1024, 'x');
    const std::uint64_t total = 8u << 20;
    std::uint64_t sent = 0;
    std::size_t mostHeld = 0;
    Bytes replies;
    EXPECT_TRUE(StepUntil([&] {
        if (sent < total) sent += c->SendSome(chunk.data(), std::min<std::uint64_t>(chunk.size(), total - sent));
        if (const rfc::Session* s = bridge->ClientSession()) mostHeld = std::max(mostHeld, s->SubnegotiationHeld());
        c->ReadInto(replies);
        return bridge->BytesFromClients() >= total + 4;
    }));
    EXPECT_LE(mostHeld, rfc::MaxSubnegotiation);
    // Its end, then a request the session still answers.
    ASSERT_TRUE(
        SendAll(*c, {rfc::Iac, rfc::Se, rfc::Iac, rfc::Sb, rfc::OptComPort, rfc::Signature, rfc::Iac, rfc::Se}));
    Bytes answer = {rfc::Iac, rfc::Sb, rfc::OptComPort, rfc::Signature + rfc::ServerOffset};
    const Bytes name = Text("velquor-cli");
    answer.insert(answer.end(), name.begin(), name.end());
    EXPECT_TRUE(StepUntil([&] {
        c->ReadInto(replies);
        return Contains(replies, answer);
    }));
    ASSERT_NE(bridge->ClientSession(), nullptr);
    EXPECT_EQ(bridge->ClientSession()->SubnegotiationsTooLong(), 1u);
    EXPECT_EQ(bridge->ClientSession()->SubnegotiationHeld(), 0u);
}

TEST_F(BridgeNet, AClientThatNeverReadsItsRepliesIsNoLongerReadAndWhatItHadIsReleased) {
    Start();
    auto c = Connect(4096);
    // IAC DO ECHO, refused each time with IAC WONT ECHO, and never read.
    Bytes requests;
    for (int i = 0; i < 4096; ++i) requests.insert(requests.end(), {rfc::Iac, rfc::Do, rfc::OptEcho});
    const std::size_t bound = NetBridge::SendQueue + rfc::MaxReplyPerByte * 4096 + 6;
    std::size_t mostQueued = 0, mostToLine = 0;
    std::size_t offset = 0;  // where the endless stream of requests goes on
    int stalled = 0;
    EXPECT_TRUE(StepUntil([&] {
        const std::size_t took = c->SendSome(requests.data() + offset, requests.size() - offset);
        offset = (offset + took) % requests.size();
        stalled = took == 0 ? stalled + 1 : 0;
        mostQueued = std::max(mostQueued, bridge->QueuedForClient());
        mostToLine = std::max(mostToLine, relay.ToLine());
        return stalled >= 200;
    }));
    EXPECT_LE(mostQueued, bound);
    EXPECT_EQ(mostToLine, 0u);  // refused options put nothing on the line
    // The bridge reads no more of it, however long it runs.
    const std::uint64_t read = bridge->BytesFromClients();
    for (int i = 0; i < 200; ++i) bridge->Step();
    EXPECT_EQ(bridge->BytesFromClients(), read);
    EXPECT_LE(bridge->QueuedForClient(), bound);

    c->Close();
    EXPECT_TRUE(StepUntil([&] { return bridge->CurrentPhase() == NetBridge::Phase::NoClient; }));
    EXPECT_EQ(bridge->QueueCapacity(), 0u);
    EXPECT_EQ(bridge->ClientSession(), nullptr);
    EXPECT_EQ(relay.Held(), 0u);
    EXPECT_EQ(relay.ToLine(), 0u);
}

TEST_F(BridgeNet, ANewClientGetsOnlyItsOwnBytes) {
    // A device that answers each byte with 100 copies of it: a run of sends
    // brings more than one read takes (1,024 values at most), so a client
    // that goes leaves answers behind on the board. Few enough for the cut
    // to drain them all (UsartRelay::MaxCut).
    constexpr std::size_t Copies = 100;
    board->SetUsartPeer([](std::uint8_t b) { return Bytes(Copies, b); });
    Start();
    // It goes with its answers unread (the connection is reset), or shuts
    // down its sending side and reads nothing more while the next connects.
    for (const bool reset : {true, false}) {
        const char* how = reset ? "after a reset" : "after a shutdown";
        auto first = Connect();
        Bytes mass(300);
        static_assert(300 * Copies < cli::UsartRelay::MaxCut);
        for (std::size_t i = 0; i < mass.size(); ++i) mass[i] = static_cast<std::uint8_t>('a' + i % 26);
        ASSERT_TRUE(SendAll(*first, mass));
        EXPECT_TRUE(StepUntil([&] { return relay.ToLine() > 0 && board->UsartPending() > 0; })) << how;
        if (reset) first->Close();
        else ::shutdown(first->fd, SHUT_WR);
        auto next = Connect();
        ASSERT_TRUE(SendAll(*next, Text("fresh")));
        Bytes expected;
        for (const char c : std::string("fresh")) expected.insert(expected.end(), Copies, static_cast<std::uint8_t>(c));
        EXPECT_EQ(ReadAtLeast(*next, expected.size()), expected) << how;
        next->Close();
        first->Close();
        EXPECT_TRUE(StepUntil([&] { return bridge->CurrentPhase() == NetBridge::Phase::NoClient; }));
    }
    // What the board still held when a client went was taken and counted.
    EXPECT_GT(relay.DroppedWithoutClient(), 0u);
}

TEST_F(BridgeNet, AClientThatShutsDownItsSendingSideGetsEverythingTheBoardReturns) {
    Start();
    auto c = Connect();
    Bytes sent(4096);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i % 251);  // no IAC first
    ASSERT_TRUE(SendAll(*c, sent));
    ::shutdown(c->fd, SHUT_WR);
    Bytes got;
    bool open = true;
    EXPECT_TRUE(StepUntil([&] {
        open = c->ReadInto(got);
        return !open;
    }));
    EXPECT_EQ(got, sent);
    EXPECT_EQ(relay.DroppedWithoutClient(), 0u);
}

TEST_F(BridgeNet, AClientReconnectingAtOnceIsServedEveryTime) {
    Start();
    int served = 0;
    for (int i = 0; i < 100; ++i) {
        auto c = Connect();
        const Bytes mine = {static_cast<std::uint8_t>('A' + i % 26)};
        if (SendAll(*c, mine) && ReadAtLeast(*c, 1) == mine) ++served;
        // Closed and connected again without a round in between.
    }
    EXPECT_EQ(served, 100);
    EXPECT_EQ(bridge->ClientsRefused(), 0u);
}

TEST_F(BridgeNet, ASecondClientReadsWhyItIsRefused) {
    Start();
    auto first = Connect();
    EXPECT_TRUE(StepUntil([&] { return bridge->CurrentPhase() == NetBridge::Phase::Connected; }));
    const Bytes line = Text("velquor-cli: the board's USART is in use by another client; one at a time\r\n");
    struct Case {
        const char* what;
        Bytes opening;
    };
    const std::vector<Case> cases = {
        {"a raw client", {}},
        {"an RFC 2217 client negotiating at once",
         {rfc::Iac, rfc::Will, rfc::OptComPort, rfc::Iac, rfc::Do, rfc::OptBinary}},
    };
    for (const Case& k : cases) {
        auto second = Connect();
        if (!k.opening.empty()) ASSERT_TRUE(SendAll(*second, k.opening));
        Bytes got;
        bool open = true;
        EXPECT_TRUE(StepUntil([&] {
            open = second->ReadInto(got);
            return !open;
        })) << k.what;
        EXPECT_EQ(got, line) << k.what;
    }
    EXPECT_EQ(bridge->ClientsRefused(), 2u);
    // The first is served throughout.
    ASSERT_TRUE(SendAll(*first, Text("still")));
    EXPECT_EQ(ReadAtLeast(*first, 5), Text("still"));
}

TEST_F(BridgeNet, AnIdleClientIsEndedAfterTheIdleTimeAndTheNextIsServed) {
    cli::NetBridgeTimes times = Times();
    times.idle = std::chrono::milliseconds(50);
    Start(times);
    auto idle = Connect();
    Bytes got;
    bool open = true;
    EXPECT_TRUE(StepUntil([&] {
        open = idle->ReadInto(got);
        return !open;
    }));
    EXPECT_NE(err.str().find("no traffic for 50 ms"), std::string::npos) << err.str();
    auto next = Connect();
    ASSERT_TRUE(SendAll(*next, Text("hi")));
    EXPECT_EQ(ReadAtLeast(*next, 2), Text("hi"));
}

TEST_F(BridgeNet, AnIpv6AddressIsPrintedAsListenTakesItBack) {
    NetBridge v6(relay, err);
    if (!v6.Listen({"::1", 0}).empty()) GTEST_SKIP() << "no IPv6 loopback here";
    const std::string where = v6.Where();
    ASSERT_EQ(where.rfind("[::1]:", 0), 0u) << where;
    std::string error;
    const std::optional<cli::ListenAddress> back = cli::ParseListenAddress(where, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->host, "::1");
    EXPECT_NE(back->port, 0);
}

}  // namespace
