// The bridge's board side on the simulated board: what is held for a
// client and what is dropped, and line settings passed on or refused.

#include <gtest/gtest.h>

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
        {{9600, 8, 3, 1}, false, 5, "the board takes no parity, odd or even; keeping 115200 7E2"},
        {{9600, 8, 0, 3}, false, 5, "the board takes 1 or 2 stop bits"},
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
    EXPECT_EQ(relay.Stopsize(3), 2);
}

}  // namespace
