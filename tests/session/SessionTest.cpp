// The session's own rules on the simulated board: a read request's value is
// waited for a bounded number of replies, the lost board says why, addresses
// are checked once, the start-up takes the faults by name and reports what
// fails, a listen ends on its count, its time or a stop, and an EEPROM job
// hands control back between units.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EepromJob.h"
#include "core/EntryText.h"
#include "core/PlatformError.h"
#include "core/SpiLine.h"
#include "session/BoardBus.h"
#include "session/Lookup.h"
#include "session/StartUp.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

// Holds back each SPI value for the first `holdBack` replies that carry it,
// as a slow board would (byte 9 of the record, after the report ID at 0).
class SlowPlatform : public sim::SimPlatform {
public:
    bool GetFeature(device::HidHandle h, unsigned char* report, std::size_t length) override {
        ++reads;
        const bool ok = sim::SimPlatform::GetFeature(h, report, length);
        if (ok && length > 10 && stuck) report[10] = 1;
        if (ok && length > 10 && report[10] != 0) {
            if (held < holdBack) {
                ++held;
                report[10] = 0;
            } else {
                held = 0;
            }
        }
        return ok;
    }
    int holdBack = 0;
    int held = 0;
    bool stuck = false;  // every reply says a value waits
    int reads = 0;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        index = platform->AddBoard(board, "/dev/hidraw1");
        for (std::size_t i = 0; i < board->SpiMemory().size(); ++i)
            board->SpiMemory()[i] = static_cast<std::uint8_t>(i + 1);
        session::FindBoard(lib);
    }

    std::shared_ptr<SlowPlatform> platform = std::make_shared<SlowPlatform>();
    std::shared_ptr<sim::SimBoard> board = std::make_shared<sim::SimBoard>();
    std::size_t index = 0;
    HIDLibrary<dataexchange_t> lib{platform};
    session::BoardBus bus{lib};
};

TEST_F(Session, SpiReadWaitsForTheValueABoundedNumberOfReplies) {
    bus.SpiConfigure({1, 1, 0, 0});
    // A value that comes on the tenth reply is taken, and one more reply,
    // without a value, ends the request.
    platform->holdBack = 9;
    EXPECT_EQ(bus.SpiRunLine(session::SpiReadLine(0x10, 2)), (std::vector<std::uint8_t>{0x11, 0x11}));
    EXPECT_EQ(platform->reads, 22);

    // One that never comes ends the line after SpiReplyPolls replies, with
    // the values that did come.
    platform->holdBack = session::SpiReplyPolls;
    platform->held = 0;
    platform->reads = 0;
    try {
        bus.SpiRunLine(ScanSpiLine(DecodeUtf8("A10h R").text));
        FAIL() << "no NoReply";
    } catch (const session::NoReply& e) {
        EXPECT_STREQ(e.what(), "the board did not answer the SPI read request");
        EXPECT_TRUE(e.Read().empty());
    }
    EXPECT_EQ(platform->reads, session::SpiReplyPolls);

    // A board whose flag never clears after the value came (another bus's
    // value waiting) does not hold the call forever.
    platform->holdBack = 0;
    platform->stuck = true;
    platform->reads = 0;
    EXPECT_FALSE(bus.SpiRunLine(session::SpiReadLine(0x10, 1)).empty());
    EXPECT_EQ(platform->reads, session::SpiReplyPolls + 1);
}

TEST_F(Session, ALostBoardSaysWhyAndStaysLostUntilFoundAgain) {
    platform->Interface(index).failGetFeature = true;
    try {
        bus.UsartTake();
        FAIL() << "no BoardLost";
    } catch (const session::BoardLost& e) {
        EXPECT_STREQ(e.what(), "the board was lost: broken pipe");
        EXPECT_EQ(e.Reason(), "broken pipe");
    }
    // Nothing more reaches the board in this operation or the next.
    platform->Interface(index).failGetFeature = false;
    board->ClearWritten();
    EXPECT_THROW(bus.I2cConfigure(), session::BoardLost);
    EXPECT_TRUE(board->Written().empty());
    bus.FindAgain();
    bus.I2cConfigure();
    EXPECT_EQ(board->Written().size(), 1u);

    platform->Unplug(index);
    EXPECT_THROW(bus.FindAgain(), session::BoardLost);
}

TEST_F(Session, AddressesAreCheckedBeforeAnythingIsSent) {
    board->ClearWritten();
    const struct {
        mem::Device7 device;
        bool taken;
    } cases[] = {
        {{0x02}, false},
        {{0x03}, true},
        {{0x77}, true},
        {{0x78}, false},
        {{0x02, mem::AddressRange::All}, true},
        {{0x7F, mem::AddressRange::All}, true},
        {{0x80, mem::AddressRange::All}, false},
        {{0x150, mem::AddressRange::All}, false},
    };
    for (const auto& c : cases) {
        const std::size_t before = board->Written().size();
        if (c.taken) {
            EXPECT_NO_THROW(bus.RegisterGet(c.device, 0, 1)) << c.device.value;
            EXPECT_GT(board->Written().size(), before) << c.device.value;
        } else {
            EXPECT_THROW(bus.RegisterGet(c.device, 0, 1), PlatformError) << c.device.value;
            EXPECT_THROW(bus.RegisterSet(c.device, 0, {1}), PlatformError) << c.device.value;
            EXPECT_THROW(bus.ClockGet(c.device), PlatformError) << c.device.value;
            EXPECT_EQ(board->Written().size(), before) << c.device.value;
        }
    }
    try {
        bus.RegisterGet({0x78}, 0, 1);
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "address '0x78' is outside 0x03-0x77 (7-bit addresses: 0x50 is the A0/A1 pair)");
    }
}

TEST_F(Session, AListenEndsOnItsCountItsTimeOrAStop) {
    bus.UsartConfigure(seq::UsartSettingsFromText("9600", "8", 0, 0, 0));
    bus.UsartStart();
    board->InjectUsartReceive({1, 2, 3, 4});
    std::vector<std::uint8_t> got;
    session::ListenOptions options;
    options.onValue = [&](std::uint8_t v) { got.push_back(v); };
    options.count = 3;
    EXPECT_EQ(session::Listen(bus, session::ListenTo::Usart, options).received, 3u);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 2, 3}));

    // Nothing more comes: the pause is where time passes, and a timeout of
    // zero ends at once.
    int pauses = 0;
    options.count.reset();
    options.pause = [&] { ++pauses; };
    options.stopRequested = [&] { return pauses == 5; };
    const session::ListenResult stopped = session::Listen(bus, session::ListenTo::Usart, options);
    EXPECT_EQ(stopped.received, 1u);  // the 4 still waiting
    EXPECT_FALSE(stopped.timedOut);
    EXPECT_EQ(pauses, 5);
    options.stopRequested = {};
    options.timeout = std::chrono::steady_clock::duration::zero();
    EXPECT_TRUE(session::Listen(bus, session::ListenTo::Usart, options).timedOut);

    std::vector<std::uint8_t> drained;
    board->InjectUsartReceive({7, 8});
    EXPECT_EQ(bus.UsartDrain(drained), 2u);
    EXPECT_EQ(drained, (std::vector<std::uint8_t>{7, 8}));
}

TEST_F(Session, AnEepromJobHandsBackBetweenUnitsAndCancelsThere) {
    board->SerialEeproms().clear();
    board->AddSerialEeprom(*mem::FindPart("24C02"), 0x50);
    bus.I2cConfigure();
    mem::JobOrder order;
    order.kind = mem::JobKind::Erase;
    order.part = *mem::FindPart("24C02");
    order.fill = 0x00;
    order.writeCycle = mem::Micros(0);
    mem::EepromJob job(order);
    mem::SteadyJobClock clock;
    int units = 0;
    session::EepromHooks hooks;
    hooks.betweenUnits = [&](const mem::EepromJob&) { return ++units == 3; };
    bus.EepromRun(job, clock, hooks);
    // The page under way is still read back; then the job stops.
    EXPECT_TRUE(job.Cancelled());
    EXPECT_GE(units, 3);
    EXPECT_GT(job.Done(), 0u);
    EXPECT_LT(job.Done(), job.Total());
}

TEST(SessionStart, FaultsByNameAndWhatTheStartRefuses) {
    EXPECT_TRUE(session::FaultsFromNames({"reads-fail", "unplug=0.5,0.03"}).readsFail);
    try {
        session::FaultsFromNames({"reads-fail", "reads-slow"});
        FAIL() << "no StartError";
    } catch (const session::StartError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown simulated fault 'reads-slow'"), std::string::npos) << e.what();
    }

    // The simulated board with its fault: found, then lost on the first read.
    session::StartOptions options;
    options.simulate = true;
    options.faults = session::FaultsFromNames({"reads-fail"});
    session::StartUp start(options, {});
    HIDLibrary<dataexchange_t> lib(start.Platform());
    session::FindBoard(lib);
    session::BoardBus bus(lib);
    EXPECT_THROW(bus.UsartTake(), session::BoardLost);
    EXPECT_TRUE(bus.Release());  // writes still go through

    // Only the foreign device: no board, and the list says so.
    options.faults = session::FaultsFromNames({"foreign-only"});
    session::StartUp foreign(options, {});
    HIDLibrary<dataexchange_t> other(foreign.Platform());
    EXPECT_THROW(session::FindBoard(other), session::BoardNotFound);
    const session::DeviceList list = session::ListDevices(other);
    EXPECT_FALSE(list.BoardFound());
    EXPECT_EQ(list.entries.size(), 1u);

    // A trace file that cannot be opened is refused at the start.
    options.faults = {};
    options.traceFile = (std::filesystem::temp_directory_path() / "no-such-folder" / "trace.txt").string();
    session::StartUp traced(options, {});
    EXPECT_THROW(traced.Trace(lib, TraceWriter::Clock::now()), session::StartError);
}

}  // namespace
