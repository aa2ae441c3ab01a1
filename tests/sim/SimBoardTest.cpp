/*
 * Exercises the simulated board through HostSide, which keeps one record that every reply
 * overwrites, so later sends carry bytes left by earlier reads. In a reply, byte 9 flags that
 * something is offered and byte 8 holds the offered byte. The tests cover the presence poll, the
 * USART and SPI queues, an I2C EEPROM and clock reached by start, address, data and stop messages,
 * the recorded greeting and indicator calls, the exchange history and its limit, and a long run of
 * random records.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HostSide.h"

namespace {

using sim::SimBoard;

// The presence answer in byte 9 is set by a poll, survives repeated reads, and is cleared only by
// a later written message.
TEST(SimBoard, ReadAfterPresencePollReportsPresentAndNothingWaitingOtherwise) {
    HostSide host;
    EXPECT_EQ(host.Receive()[9], 0) << "a fresh board has nothing waiting";
    host.Send(msg::PresencePoll);
    EXPECT_NE(host.Receive()[9], 0);
    EXPECT_NE(host.Receive()[9], 0) << "still present until another message";
    host.Send(msg::UsartStop);
    EXPECT_EQ(host.Receive()[9], 0);
}

// UsartConfigure offers nothing, so bytes 8 and 9 are zero while bytes 0 to 7 match the record
// just written.
TEST(SimBoard, ReplyEchoesBytesZeroToSevenOfTheLastRecordWritten) {
    HostSide host;
    host.Send(msg::UsartConfigure, 77, 8, 1, 2, 0);
    const dataexchange_t reply = host.Receive();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(reply[i], host.board.Written().back()[i]) << "byte " << i;
    EXPECT_EQ(reply[8], 0);
    EXPECT_EQ(reply[9], 0);
}

TEST(SimBoard, UsartConfigureIsRecorded) {
    HostSide host;
    // The arguments land in order as divisor, data bits, stop-bit index, parity index and mode
    // index; configuring alone does not start the port.
    host.Send(msg::UsartConfigure, 77, 8, 1, 2, 1);
    EXPECT_TRUE(host.board.UsartConfigured());
    EXPECT_EQ(host.board.UsartDivisor(), 77);
    EXPECT_EQ(host.board.UsartDataBits(), 8);
    EXPECT_EQ(host.board.UsartStopBitsIndex(), 1);
    EXPECT_EQ(host.board.UsartParityIndex(), 2);
    EXPECT_EQ(host.board.UsartModeIndex(), 1);
    EXPECT_FALSE(host.board.UsartStarted());
}

TEST(SimBoard, UsartOffersEachReceivedByteUntilAcknowledgedOnlyWhileStarted) {
    HostSide host;
    // Injected bytes queue on the receive side; before UsartStart no read offers them.
    host.board.InjectUsartReceive({'O', 'K'});
    EXPECT_EQ(host.Receive()[9], 0) << "not offered before UsartStart";

    host.Send(msg::UsartStart);
    EXPECT_TRUE(host.board.UsartStarted());
    auto r = host.Receive();
    EXPECT_EQ(r[9], 1);
    EXPECT_EQ(r[8], 'O');
    r = host.Receive();
    EXPECT_EQ(r[8], 'O') << "offered again until acknowledged";
    // Only an ack removes the offered byte, so each byte is offered on every read until then.
    host.Send(msg::UsartAck);
    r = host.Receive();
    EXPECT_EQ(r[9], 1);
    EXPECT_EQ(r[8], 'K');
    host.Send(msg::UsartAck);
    EXPECT_EQ(host.Receive()[9], 0);
    host.Send(msg::UsartAck);  // a stray ack takes nothing
    EXPECT_EQ(host.board.UsartPending(), 0u);

    // After UsartStop the injected byte stays queued but unoffered, leaving one pending.
    host.board.InjectUsartReceive({'X'});
    host.Send(msg::UsartStop);
    EXPECT_EQ(host.Receive()[9], 0) << "stopped: nothing offered";
    EXPECT_EQ(host.board.UsartPending(), 1u);
}

TEST(SimBoard, UsartAckWithoutAnOfferDoesNotDropAByte) {
    HostSide host;
    host.Send(msg::UsartStart);
    // The ack arrives before any read has offered 'A', so the board keeps it and the following
    // read still finds it.
    host.board.InjectUsartReceive({'A'});
    host.Send(msg::UsartAck);
    auto r = host.Receive();
    EXPECT_EQ(r[9], 1);
    EXPECT_EQ(r[8], 'A');
}

TEST(SimBoard, UsartTransmitGoesToThePeer) {
    struct Case {
        const char* name;
        std::function<void(SimBoard&)> setup;
        std::vector<std::uint8_t> expectedBack;
    };
    const std::vector<Case> cases = {
        {"loopback by default", [](SimBoard&) {}, {0x41, 0x00, 0xFF}},
        {"silent", [](SimBoard& b) { b.SetUsartPeerMode(SimBoard::UsartPeerMode::Silent); }, {}},
        {"own peer",
         [](SimBoard& b) {
             // Each transmitted byte yields {v + 1, v}: 0x41 gives 0x42 0x41, 0x00 gives 0x01
             // 0x00, and 0xFF gives 0x00 0xFF because v + 1 wraps in a uint8_t.
             b.SetUsartPeer([](std::uint8_t v) {
                 return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v + 1), v};
             });
         },
         {0x42, 0x41, 0x01, 0x00, 0x00, 0xFF}},
        {"loopback restored",
         [](SimBoard& b) {
             // An empty function clears the custom peer before loopback mode is chosen again.
             b.SetUsartPeer({});
             b.SetUsartPeerMode(SimBoard::UsartPeerMode::Loopback);
         },
         {0x41, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostSide host;
        c.setup(host.board);
        host.Send(msg::UsartStart);
        for (std::uint8_t v : {0x41, 0x00, 0xFF}) host.Send(msg::UsartTransmit, v);
        // The transmitted bytes are recorded the same way whatever the peer does.
        EXPECT_EQ(host.board.UsartTransmitted(), (std::vector<std::uint8_t>{0x41, 0x00, 0xFF}));
        std::vector<std::uint8_t> back;
        // The cap of 20 reads ends the loop if the board never runs dry; each offered byte is
        // acked so the next one can come.
        for (int i = 0; i < 20; ++i) {
            const auto r = host.Receive();
            if (r[9] == 0) break;
            back.push_back(r[8]);
            host.Send(msg::UsartAck);
        }
        EXPECT_EQ(back, c.expectedBack);
    }
}

TEST(SimBoard, SpiMasterWriteThenReadRequestAndAck) {
    HostSide host;
    // A first argument of 1 selects master mode, as the SpiSlave check confirms.
    host.Send(msg::SpiConfigure, 1, 1, 0, 0);
    EXPECT_TRUE(host.board.SpiConfigured());
    EXPECT_FALSE(host.board.SpiSlave());
    host.Send(msg::SpiWrite, 0x10, 0xAB);
    host.Send(msg::SpiWrite, 0xFF, 0x01);
    EXPECT_EQ(host.board.SpiMemory()[0x10], 0xAB);
    EXPECT_EQ(host.board.SpiMemory()[0xFF], 0x01);

    // The read request takes its address from byte 6 of the carried record, so that byte is set
    // directly before sending.
    host.record[6] = 0x10;
    host.Send(msg::SpiReadRequest);
    auto r = host.Receive();
    EXPECT_EQ(r[9], 1);
    EXPECT_EQ(r[8], 0xAB);
    // The ack ends the offer; the next reply has byte 9 clear.
    host.Send(msg::SpiAck);
    EXPECT_EQ(host.Receive()[9], 0);
}

TEST(SimBoard, SpiStopAndWriteAreToldApartByByteTwoAlone) {
    HostSide host;
    host.Send(msg::SpiConfigure, 1, 1, 0, 0);  // byte 2 = 1, as in a write
    // The memory byte at the record's byte 6 is kept so that a stop taken as a write would show as
    // a change there.
    const std::uint8_t before = host.board.SpiMemory()[host.record[6]];
    host.Send(msg::SpiStop);
    EXPECT_FALSE(host.board.SpiConfigured());
    EXPECT_EQ(host.board.SpiMemory()[host.record[6]], before) << "the stop wrote nothing";

    // A write carries whatever byte 1 the record held, 0 included (as after
    // an idle presence poll): it is still a write, not a stop.
    host.Send(msg::SpiConfigure, 1, 1, 0, 0);
    // A zero byte 1 mimics what an idle poll leaves in the carried record; the message must still
    // count as a write.
    host.record[1] = 0;
    host.Send(msg::SpiWrite, 0x10, 0x05);
    EXPECT_TRUE(host.board.SpiConfigured());
    EXPECT_EQ(host.board.SpiMemory()[0x10], 0x05);
}

TEST(SimBoard, SpiSlaveOffersMasterBytesUntilSlaveAck) {
    HostSide host;
    host.board.InjectSpiSlaveReceive({0x5A, 0xA5});
    host.Send(msg::SpiConfigure, 0, 1, 0, 0);  // master: the bytes wait
    EXPECT_EQ(host.Receive()[9], 0);

    // A first argument of 0 switches to slave mode, after which the queued bytes are offered.
    host.Send(msg::SpiConfigure, 0, 0, 0, 0);
    EXPECT_TRUE(host.board.SpiSlave());
    std::vector<std::uint8_t> got;
    for (int i = 0; i < 10; ++i) {
        const auto r = host.Receive();
        if (r[9] == 0) break;
        got.push_back(r[8]);
        if (i != 0) host.Send(msg::SlaveAck);  // the first offer is read twice
    }
    // Skipping the ack on the first pass reads 0x5A twice; the two acks then take 0x5A and 0xA5,
    // leaving nothing pending.
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0x5A, 0x5A, 0xA5}));
    EXPECT_EQ(host.board.SpiSlavePending(), 0u);

    host.board.InjectSpiSlaveReceive({0x01});
    host.Send(msg::SpiStop);
    EXPECT_EQ(host.Receive()[9], 0) << "stopped: nothing offered";
}

// The host's write transfer: start, device, memory address, data, stop.
void I2cWrite(HostSide& host, std::uint8_t device, std::uint8_t memory, const std::vector<std::uint8_t>& data) {
    host.Send(msg::I2cStartCondition);
    // The device byte comes first, then the memory byte sets that device's pointer, then each data
    // byte is stored at the pointer.
    host.Send(msg::I2cWriteByte, device);
    host.Send(msg::I2cWriteByte, memory);
    for (std::uint8_t v : data) host.Send(msg::I2cWriteByte, v);
    host.Send(msg::I2cStopCondition);
}

// The host's read transfer: the address phase, stop, start, read address,
// I2cReadBegin, count - 1 reads, I2cReadLast, one read, stop.
std::vector<std::uint8_t> I2cRead(HostSide& host, std::uint8_t device, std::uint8_t memory, int count) {
    // An address phase with no data bytes only sets the pointer.
    I2cWrite(host, device, memory, {});
    std::vector<std::uint8_t> values;
    host.Send(msg::I2cStartCondition);
    // Setting bit 0 of the device address selects a read.
    host.Send(msg::I2cWriteByte, static_cast<std::uint8_t>(device | 1));
    host.Send(msg::I2cReadBegin);
    for (int i = 0; i < count - 1; ++i) values.push_back(host.Receive()[8]);
    host.Send(msg::I2cReadLast);
    // Even when count is 0 or less, the read after I2cReadLast still returns one value.
    values.push_back(host.Receive()[8]);
    host.Send(msg::I2cStopCondition);
    return values;
}

TEST(SimBoard, I2cEepromPointerSetByFirstByteAndAdvancedByWritesAndReads) {
    HostSide host;
    host.Send(msg::I2cConfigure);
    EXPECT_TRUE(host.board.I2cEnabled());
    I2cWrite(host, 0x50, 0x20, {1, 2, 3});
    // Only three bytes were written, so the fourth read returns 0xFF, the value unwritten EEPROM
    // cells hold.
    EXPECT_EQ(I2cRead(host, 0x50, 0x20, 4), (std::vector<std::uint8_t>{1, 2, 3, 0xFF}));
    EXPECT_EQ(I2cRead(host, 0x50, 0x21, 1), (std::vector<std::uint8_t>{2}));
    // Wraps at 256: writes at 0xFE, 0xFF, 0x00.
    I2cWrite(host, 0x50, 0xFE, {7, 8, 9});
    auto& mem = host.board.EepromMemory();
    EXPECT_EQ(mem[0xFE], 7);
    EXPECT_EQ(mem[0xFF], 8);
    EXPECT_EQ(mem[0x00], 9);
    // A read goes on from where the last read left the pointer.
    host.Send(msg::I2cStartCondition);
    // 0x51 is 0x50 with the read bit set; with no address phase, the pointer stays where the
    // wrapping writes left it.
    host.Send(msg::I2cWriteByte, std::uint8_t{0x51});
    host.Send(msg::I2cReadLast);
    EXPECT_EQ(host.Receive()[8], 0x00 + 0xFF) << "pointer at 0x01 after the wrap, erased";
    host.Send(msg::I2cStopCondition);
    host.Send(msg::I2cDisable);
    EXPECT_FALSE(host.board.I2cEnabled());
}

TEST(SimBoard, I2cReadWithNoDeviceAnsweringReadsHigh) {
    struct Case {
        const char* name;
        std::uint8_t device;
    };
    // 0xA0 matches no device and 0x50 has its read bit clear, so both reads return 0xFF.
    for (const Case& c : {Case{"absent device", 0xA0}, Case{"write address read", 0x50}}) {
        SCOPED_TRACE(c.name);
        HostSide host;
        // Cell 0 is set to 0x00 so that a read that reached the EEPROM would differ from 0xFF.
        host.board.EepromMemory()[0] = 0x00;
        host.Send(msg::I2cStartCondition);
        host.Send(msg::I2cWriteByte, c.device);
        host.Send(msg::I2cReadBegin);
        EXPECT_EQ(host.Receive()[8], 0xFF);
        host.Send(msg::I2cReadLast);
        EXPECT_EQ(host.Receive()[8], 0xFF);
    }
}

TEST(SimBoard, I2cWriteWithoutStartConditionIsIgnored) {
    HostSide host;
    host.Send(msg::I2cWriteByte, std::uint8_t{0x50});
    host.Send(msg::I2cWriteByte, std::uint8_t{0x00});
    host.Send(msg::I2cWriteByte, std::uint8_t{0x42});
    // Without a start condition none of the three bytes reaches the EEPROM, whose cell 0 stays
    // 0xFF.
    EXPECT_EQ(host.board.EepromMemory()[0], 0xFF);
}

TEST(SimBoard, ClockRegistersHoldTheSourceTimeInPackedBcd) {
    HostSide host;
    // The source gives hours, minutes, seconds, weekday, day, month and year; registers 0 to 6
    // hold seconds, minutes, hours, weekday, day, month and the year's last two digits.
    host.board.SetClockSource([] { return SimBoard::TimeOfDay{23, 59, 58, 5, 31, 12, 2026}; });
    EXPECT_EQ(I2cRead(host, 0xD0, 0x00, 7), (std::vector<std::uint8_t>{0x58, 0x59, 0x23, 0x05, 0x31, 0x12, 0x26}));
    // Starting at register 4 reads the day, then the month.
    EXPECT_EQ(I2cRead(host, 0xD0, 0x04, 2), (std::vector<std::uint8_t>{0x31, 0x12}));
}

TEST(SimBoard, ClockRamAndPointerWrapAt64) {
    HostSide host;
    host.board.SetClockSource([] { return SimBoard::TimeOfDay{1, 2, 3, 1, 4, 5, 2026}; });
    // Register 0x3F is the last clock RAM byte; the read after it wraps to register 0, seconds 3
    // read as 0x03.
    I2cWrite(host, 0xD0, 0x3F, {0xAA});
    EXPECT_EQ(I2cRead(host, 0xD0, 0x3F, 2), (std::vector<std::uint8_t>{0xAA, 0x03}));
}

TEST(SimBoard, WritingTheClockSetsItAndItKeepsRunningFromThere) {
    HostSide host;
    SimBoard::TimeOfDay now{10, 0, 0, 1, 13, 12, 2026};
    host.board.SetClockSource([&now] { return now; });
    // Set 2027-02-28 23:59:50, day 7.
    I2cWrite(host, 0xD0, 0x00, {0x50, 0x59, 0x23, 0x07, 0x28, 0x02, 0x27});
    EXPECT_EQ(I2cRead(host, 0xD0, 0x00, 7), (std::vector<std::uint8_t>{0x50, 0x59, 0x23, 0x07, 0x28, 0x02, 0x27}));
    now.seconds = 20;  // twenty seconds later: the next day, weekday wraps to 1
    // 23:59:50 plus 20 s is 00:00:10 the next day, and 2027-02-28 plus one day is 2027-03-01 since
    // 2027 is no leap year; weekday 7 becomes 1.
    EXPECT_EQ(I2cRead(host, 0xD0, 0x00, 7), (std::vector<std::uint8_t>{0x10, 0x00, 0x00, 0x01, 0x01, 0x03, 0x27}));
    // 12-hour form: 07 PM.
    I2cWrite(host, 0xD0, 0x02, {0x40 | 0x20 | 0x07});
    EXPECT_EQ(I2cRead(host, 0xD0, 0x02, 1), std::vector<std::uint8_t>{0x19});
}

// Bit 7 of the seconds register halts the clock: the time stands still and
// reads back as written until a write clears the bit.
TEST(SimBoard, TheClockHaltBitStopsTheTime) {
    using Bytes = std::vector<std::uint8_t>;
    HostSide host;
    SimBoard::TimeOfDay now{10, 0, 0, 1, 13, 12, 2026};
    host.board.SetClockSource([&now] { return now; });
    // In the first step, the seconds byte 0x80 | 0x50 reads back as 0xD0; once 0x45 is written,
    // the clock runs on from the written time, so ten seconds later it reads 0x55.
    const struct {
        const char* what;
        std::uint8_t pointer;
        Bytes written;  // empty: only time passes
        int secondsLater;
        Bytes read;  // registers 0-6 afterwards
    } steps[] = {
        {"halted at 2027-02-28 23:59:50",
         0,
         {0x80 | 0x50, 0x59, 0x23, 0x07, 0x28, 0x02, 0x27},
         0,
         {0xD0, 0x59, 0x23, 0x07, 0x28, 0x02, 0x27}},
        {"a minute passes", 0, {}, 60, {0xD0, 0x59, 0x23, 0x07, 0x28, 0x02, 0x27}},
        {"the minutes written while halted", 1, {0x30}, 0, {0xD0, 0x30, 0x23, 0x07, 0x28, 0x02, 0x27}},
        {"still halted", 0, {}, 5, {0xD0, 0x30, 0x23, 0x07, 0x28, 0x02, 0x27}},
        {"the bit cleared: runs on from 23:30:45", 0, {0x45}, 0, {0x45, 0x30, 0x23, 0x07, 0x28, 0x02, 0x27}},
        {"ten seconds on", 0, {}, 10, {0x55, 0x30, 0x23, 0x07, 0x28, 0x02, 0x27}},
        // The clock RAM is no time register: writing it changes nothing.
        {"RAM written", 0x08, {0x99}, 0, {0x55, 0x30, 0x23, 0x07, 0x28, 0x02, 0x27}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Minutes and seconds are bumped separately; the steps' 60, 5 and 10 seconds keep the
        // source seconds below 60.
        now.minutes += step.secondsLater / 60;
        now.seconds += step.secondsLater % 60;
        if (!step.written.empty()) I2cWrite(host, 0xD0, step.pointer, step.written);
        EXPECT_EQ(I2cRead(host, 0xD0, 0x00, 7), step.read);
    }
}

// The last indicator step is -1 until an Indicator message arrives, and Release is counted without
// resetting it.
TEST(SimBoard, GreetingIndicatorAndReleaseAreRecorded) {
    HostSide host;
    host.Send(msg::Greeting);
    EXPECT_EQ(host.board.Greetings(), 1);
    EXPECT_EQ(host.board.LastIndicatorStep(), -1);
    host.Send(msg::Indicator, 2);
    host.Send(msg::Indicator, 4);
    EXPECT_EQ(host.board.LastIndicatorStep(), 4);
    EXPECT_EQ(host.board.IndicatorSteps(), (std::vector<int>{2, 4}));
    host.Send(msg::Release);
    EXPECT_EQ(host.board.Releases(), 1);
    EXPECT_EQ(host.board.LastIndicatorStep(), 4);
}

TEST(SimBoard, ExchangesRecordWritesAndReadsInOrder) {
    HostSide host;
    host.Send(msg::PresencePoll);
    host.Receive();
    host.Send(msg::Release);
    const auto& trace = host.board.Exchanges();
    // A write, a read and a write make three exchanges, but only the two writes appear in Written.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].direction, SimBoard::Direction::Written);
    EXPECT_EQ(trace[1].direction, SimBoard::Direction::Read);
    EXPECT_EQ(trace[1].record[9], 1);
    EXPECT_EQ(trace[2].direction, SimBoard::Direction::Written);
    EXPECT_EQ(trace[2].record[2], 6);
    EXPECT_EQ(host.board.Written().size(), 2u);
    host.board.ClearExchanges();
    EXPECT_TRUE(host.board.Exchanges().empty());
}

TEST(SimBoard, HistoryLimitKeepsTheNewestRecordsWithinTwiceTheLimit) {
    HostSide host;
    // With a limit of 8, the 200 exchanges leave between 8 and 15 entries: the history is trimmed
    // only on reaching twice the limit, keeping the newest.
    host.board.SetHistoryLimit(8);
    for (int i = 0; i < 100; ++i) {
        host.Send(msg::UsartTransmit, static_cast<std::uint8_t>(i));
        host.Receive();
    }
    const auto& written = host.board.Written();
    ASSERT_GE(written.size(), 8u);
    EXPECT_LT(written.size(), 16u);
    EXPECT_EQ(written.back()[7], 99);
    // Byte 7 carries the transmitted value, so the eighth-from-last written record is the one from
    // i = 92.
    EXPECT_EQ(written[written.size() - 8][7], 92);  // the newest eight, in order
    EXPECT_GE(host.board.Exchanges().size(), 8u);
    EXPECT_LT(host.board.Exchanges().size(), 16u);
    EXPECT_EQ(host.board.Exchanges().back().direction, SimBoard::Direction::Read);
    // The transmitted-byte list is bounded the same way, and its last entry is the final byte, 99.
    EXPECT_LT(host.board.UsartTransmitted().size(), 16u);
    EXPECT_EQ(host.board.UsartTransmitted().back(), 99);
}

TEST(SimBoard, ArbitraryRecordsNeverBreakTheModel) {
    // A long pseudo-random run of records with plausible commands and any
    // parameters, interleaved with reads: nothing may crash (the sanitizers
    // watch), and memories a test shrank are grown back before use.
    HostSide host;
    // The closing checks require both memories to be at least 256 bytes again after the run.
    host.board.SpiMemory().resize(3);
    host.board.EepromMemory().resize(1);
    std::uint32_t state = 12345;
    // A linear congruential step, with bits 16 to 23 of the state giving each byte, so the run
    // repeats exactly from seed 12345.
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    const std::uint8_t addresses[] = {0x50, 0x51, 0xD0, 0xD1, 0xA0};
    for (int i = 0; i < 20000; ++i) {
        dataexchange_t r;
        for (auto& b : r.byte) b = next();
        // Bytes 0, 1 and 2 are kept to small ranges, byte 6 is sometimes 0 or 1, and byte 7 is
        // sometimes a device address from the list; the other bytes stay random.
        r[0] = next() % 7;
        r[1] = next() % 5;
        r[2] = next() % 7;
        r[6] = next() % 3 == 0 ? next() % 2 : r[6];
        r[7] = next() % 2 ? addresses[next() % 5] : r[7];
        host.board.Write(r);
        // A read follows roughly half of the writes.
        if (next() % 2) host.board.Read();
    }
    EXPECT_GE(host.board.SpiMemory().size(), 256u);
    EXPECT_GE(host.board.EepromMemory().size(), 256u);
}

}  // namespace
