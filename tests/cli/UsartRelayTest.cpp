// The bridge's board side on the simulated board: what is held for a
// client and what is dropped, and line settings passed on or refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "cli/UsartRelay.h"
#include "session/BoardBus.h"
#include "device/FindDevice.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

class Relay : public ::testing::Test {
protected:
    void SetUp() override {
        platform->AddBoard(board, "/dev/hidraw1");
        ASSERT_TRUE(FindDevice(lib));
        link.UsartConfigure(seq::UsartSettingsFromText("115200", "8", 0, 0, 0));
        link.UsartStart();
        board->SetUsartPeer({});  // a quiet line: only injected bytes arrive
    }

    // Polls until the board has nothing more.
    void Drain(bool connected) {
        while (relay.Poll(connected, 4096) > 0) {
        }
    }

    std::shared_ptr<sim::SimPlatform> platform = std::make_shared<sim::SimPlatform>();
    std::shared_ptr<sim::SimBoard> board = std::make_shared<sim::SimBoard>();
    HIDLibrary<dataexchange_t> lib{platform};
    session::BoardBus link{lib};
    std::ostringstream err;
    cli::UsartRelay relay{link, seq::UsartSettingsFromText("115200", "8", 0, 0, 0), 115200, err};
};

TEST_F(Relay, BytesArrivingWithoutAClientAreDroppedAndCounted) {
    board->InjectUsartReceive({1, 2, 3});
    Drain(false);
    EXPECT_EQ(relay.Held(), 0u);
    EXPECT_EQ(relay.DroppedWithoutClient(), 3u);
    relay.ReportDrops();
    EXPECT_NE(err.str().find("dropped 3 received bytes while no client was connected"), std::string::npos);

    board->InjectUsartReceive({4});
    Drain(true);
    EXPECT_EQ(relay.Peek(10), std::vector<std::uint8_t>{4});
}

// The bridge holds at most a mebibyte; the same rule with a smaller limit.
TEST_F(Relay, AClientThatDoesNotReadGetsTheNewestBytesUpToTheLimit) {
    const std::size_t limit = 4096, extra = 1000;
    cli::UsartRelay relay(link, seq::UsartSettingsFromText("115200", "8", 0, 0, 0), 115200, err, limit);
    std::vector<std::uint8_t> bytes(limit + extra);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    board->InjectUsartReceive(bytes);
    while (relay.Poll(true, 4096) > 0) {
    }
    EXPECT_EQ(relay.Held(), limit);
    EXPECT_EQ(relay.DroppedUnread(), extra);
    EXPECT_EQ(relay.Peek(1)[0], bytes[extra]);  // the oldest went first
    relay.Consume(limit - 2);
    EXPECT_EQ(relay.Peek(5), (std::vector<std::uint8_t>{bytes[bytes.size() - 2], bytes.back()}));
    // The client leaving takes what it did not read.
    relay.ClientGone();
    EXPECT_EQ(relay.Held(), 0u);
    EXPECT_NE(err.str().find("the client did not read"), std::string::npos);
}

TEST_F(Relay, LineSettingsReachTheBoardOrAreRefusedKeepingTheOld) {
    struct Case {
        cli::LineSettings wanted;
        bool taken;
        std::uint8_t divisor;
        std::string said;
    };
    const std::vector<Case> cases = {
        {{57600, 8, 0, 1}, true, 12, "line set to 57600 8N1 (divisor 12)"},
        {{57600, 7, 2, 2}, true, 12, "line set to 57600 7E2"},
        {{115200, 7, 2, 2},
         true,
         5,
         "warning: The board runs at 125000 bit/s, 8.5 % above 115200 bit/s; most devices need the two within 2 %."},
        {{300, 8, 0, 1}, false, 5, "the client asked for 300 8N1: Speed must be between 2919 and 750000"},
        // What the client asked for is named as asked.
        {{9600, 8, 3, 1},
         false,
         5,
         "asked for 9600 8M1: the board has no mark parity (it takes none, odd or even); keeping 115200 7E2"},
        {{9600, 8, 4, 1}, false, 5, "asked for 9600 8S1: the board has no space parity"},
        {{9600, 8, 0, 3}, false, 5, "asked for 9600 8N1.5: the board has no 1.5 stop bits (it takes 1 or 2)"},
        {{9600, 8, 0, 4}, false, 5, "the board takes 1 or 2 stop bits"},
    };
    for (const Case& c : cases) {
        err.str("");
        EXPECT_EQ(relay.Apply(c.wanted), c.taken) << c.said;
        EXPECT_EQ(board->UsartDivisor(), c.divisor) << c.said;
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
    }
    EXPECT_EQ(board->UsartDataBits(), 7);
    EXPECT_EQ(board->UsartParityIndex(), 2);
    EXPECT_EQ(board->UsartStopBitsIndex(), 1);
    EXPECT_TRUE(board->UsartStarted());
    // Through the protocol's setters, which answer with what is in force.
    EXPECT_EQ(relay.Baudrate(3000000), 115200u);
    EXPECT_EQ(relay.Baudrate(0), 115200u);
    EXPECT_EQ(relay.Parity(1), 1);  // none
    EXPECT_EQ(board->UsartParityIndex(), 0);
    err.str("");
    EXPECT_EQ(relay.Parity(4), 1);  // mark: refused
    EXPECT_NE(err.str().find("asked for 115200 7M2"), std::string::npos) << err.str();
    EXPECT_EQ(relay.Stopsize(3), 2);
    EXPECT_NE(err.str().find("asked for 115200 7N1.5"), std::string::npos) << err.str();
}

// A long send shares the board with the receiving side: after every run of
// UsartSendsPerRead bytes the board is read, so on a loopback line it never
// holds more than one run unread, and everything comes back in order.
TEST_F(Relay, ALongSendReadsTheBoardAfterEveryRun) {
    board->SetUsartPeerMode(sim::SimBoard::UsartPeerMode::Loopback);
    std::vector<std::uint8_t> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    relay.Queue(bytes.data(), bytes.size());
    std::size_t mostUnread = 0, rounds = 0;
    while (relay.ToLine() > 0 && rounds < 100000) {
        relay.Pump(true);
        ++rounds;
        mostUnread = std::max(mostUnread, board->UsartPending());
    }
    EXPECT_EQ(relay.ToLine(), 0u);
    EXPECT_EQ(mostUnread, 0u);
    EXPECT_EQ(rounds, bytes.size() / UsartSendsPerRead);
    EXPECT_EQ(relay.Peek(bytes.size()), bytes);
}

// The cut between clients: what was queued for the line goes out, and what
// the board returns for it is dropped and counted, until the board is empty.
TEST_F(Relay, TheCutSendsWhatIsQueuedAndDrainsTheBoard) {
    board->SetUsartPeerMode(sim::SimBoard::UsartPeerMode::Loopback);
    board->InjectUsartReceive({1, 2, 3});
    const std::vector<std::uint8_t> bytes(100, 0x55);
    relay.Queue(bytes.data(), bytes.size());
    relay.ClientGone();
    int rounds = 0;
    while (!relay.Cut() && rounds < 100000) ++rounds;
    EXPECT_EQ(relay.ToLine(), 0u);
    EXPECT_EQ(board->UsartPending(), 0u);
    EXPECT_EQ(board->UsartTransmitted().size(), bytes.size());
    EXPECT_EQ(relay.DroppedWithoutClient(), bytes.size() + 3);
    EXPECT_EQ(relay.Held(), 0u);

    // A client lost with bytes still queued: those are dropped, not sent.
    relay.Queue(bytes.data(), bytes.size());
    relay.DropUnsent();
    relay.ReportDrops();
    EXPECT_EQ(relay.DroppedUnsent(), bytes.size());
    EXPECT_NE(err.str().find("dropped 100 bytes the client sent that had not gone out"), std::string::npos);
}

}  // namespace
