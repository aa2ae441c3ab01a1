// Register access on I2C devices with a one-byte pointer: the steps put on
// the bus, the addresses and numbers as i2c-tools read them, and a write and
// read-back through the simulated board's small memory (7-bit 0x28).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/BusSequences.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"
#include "sim/SimBoard.h"

namespace {

// A BoardLink that hands every record straight to a SimBoard. Clearing answering makes both calls
// return false before the board is touched, which stands for a board that has gone silent.
class SimLink final : public BoardLink {
public:
    explicit SimLink(sim::SimBoard& board) : board_(board) {}
    bool SendRecord(const dataexchange_t& r) override {
        if (!answering) return false;
        board_.Write(r);
        return true;
    }
    bool ReceiveRecord(dataexchange_t& r) override {
        if (!answering) return false;
        // The board's reply replaces the whole caller's record, so nothing from the request stays
        // in it.
        r = board_.Read();
        return true;
    }
    // This is public so that a test can switch it off partway through, after the bus has been
    // configured.
    bool answering = true;

private:
    // This is held by reference, so the board has to outlive the link.
    sim::SimBoard& board_;
};

TEST(RegisterAccess, ThePointerIsWrittenInATransferOfItsOwnBeforeTheRead) {
    // The 7-bit address is shifted left with the direction in bit 0: 0x68 gives 0xD0 to write the
    // pointer 0x03, then a stop, then a fresh start with 0xD1 to read. A one-byte read is
    // ReadBegin, ReadLast, ReadFinal.
    EXPECT_EQ(mem::RegisterReadSteps(0x68, 0x03, 1), (std::vector<I2cStep>{{I2cAction::StartCondition},
                                                                           {I2cAction::WriteByte, 0xD0},
                                                                           {I2cAction::WriteByte, 0x03},
                                                                           {I2cAction::StopCondition},
                                                                           {I2cAction::StartCondition},
                                                                           {I2cAction::WriteByte, 0xD1},
                                                                           {I2cAction::ReadBegin},
                                                                           {I2cAction::ReadLast},
                                                                           {I2cAction::ReadFinal},
                                                                           {I2cAction::StopCondition}}));
    // Each byte after the first adds one ReadNext between ReadBegin (index 6) and ReadLast, so n
    // bytes take 9 + n steps: 10 for one byte, 12 for three.
    const std::vector<I2cStep> three = mem::RegisterReadSteps(0x50, 0x00, 3);
    ASSERT_EQ(three.size(), 12u);
    EXPECT_EQ(three[7], I2cStep{I2cAction::ReadNext});
    EXPECT_EQ(three[8], I2cStep{I2cAction::ReadNext});
    EXPECT_EQ(three[9], I2cStep{I2cAction::ReadLast});

    // A write is one transfer with no restart: address 0x50 becomes 0xA0, then the pointer 0x10,
    // then the data bytes in order.
    EXPECT_EQ(mem::RegisterWriteSteps(0x50, 0x10, {0xAA, 0x55}), (std::vector<I2cStep>{{I2cAction::StartCondition},
                                                                                       {I2cAction::WriteByte, 0xA0},
                                                                                       {I2cAction::WriteByte, 0x10},
                                                                                       {I2cAction::WriteByte, 0xAA},
                                                                                       {I2cAction::WriteByte, 0x55},
                                                                                       {I2cAction::StopCondition}}));
}

// Decimal, or hex after 0x: a leading zero is not octal, and nothing else
// (sign, blank, suffix) is taken.
TEST(RegisterAccess, AddressesAndNumbersDecimalOrHex) {
    // Only 0x03..0x77 is accepted, and 0x02 and 0x78 are refused. "080" is decimal 80 (0x50),
    // while "0120" is refused because decimal 120 is 0x78. The 0x prefix may be upper case.
    const struct {
        std::string text;
        int address;  // -1: refused
    } addresses[] = {
        {"0x50", 0x50}, {"80", 0x50}, {"0x03", 0x03}, {"0x77", 0x77},    {"080", 0x50}, {"0x02", -1},
        {"0x78", -1},   {"0xFF", -1}, {"", -1},       {"-1", -1},        {" 80", -1},   {"0x5g", -1},
        {"0120", -1},   {"0x", -1},   {"80 ", -1},    {"0b1010000", -1}, {"$50", -1},   {"0X50", 0x50},
    };
    for (const auto& c : addresses) {
        SCOPED_TRACE(c.text);
        if (c.address < 0) {
            EXPECT_THROW(mem::ParseDeviceAddress(c.text), PlatformError);
        } else {
            EXPECT_EQ(mem::ParseDeviceAddress(c.text), c.address);
        }
    }
    // The second argument is the inclusive maximum. "010" is ten, not eight, and both the
    // 0xFFFFFFFF limit and a 23-digit value are refused with an error instead of wrapping.
    EXPECT_EQ(mem::ParseNumber("255", 255, "count"), 255u);
    EXPECT_EQ(mem::ParseNumber("010", 255, "count"), 10u);
    EXPECT_EQ(mem::ParseNumber("0xffffffff", 0xFFFFFFFF, "count"), 0xFFFFFFFFu);
    EXPECT_THROW(mem::ParseNumber("0x100000000", 0xFFFFFFFF, "count"), PlatformError);
    EXPECT_THROW(mem::ParseNumber("99999999999999999999999", 0xFFFFFFFF, "count"), PlatformError);
    try {
        mem::ParseNumber("256", 255, "count");
        ADD_FAILURE() << "accepted 256";
    } catch (const PlatformError& e) {
        // The message quotes the field name, the text as typed and the maximum.
        EXPECT_EQ(std::string(e.what()), "count '256' is above 255");
    }
    try {
        mem::ParseNumber("+1", 255, "register");
        ADD_FAILURE() << "accepted +1";
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "register '+1' is not a number (decimal, or hex after 0x)");
    }
    // Amounts may have a decimal fraction too.
    EXPECT_DOUBLE_EQ(mem::ParseAmount("0.5", 10, "time"), 0.5);
    // A whole number may be hex, but a fraction is decimal only. A leading zero is kept as
    // decimal: "012.25" is 12.25.
    EXPECT_DOUBLE_EQ(mem::ParseAmount("0x10", 100, "time"), 16);
    EXPECT_DOUBLE_EQ(mem::ParseAmount("012.25", 100, "time"), 12.25);
    // A fraction needs digits on both sides of the point. There is no exponent, hex fraction,
    // sign, infinity or comma, and "10.5" is refused only because it is above the maximum of 10.
    for (const char* bad : {".5", "5.", "1e3", "0x1.8", "-1", "inf", "1,5", "10.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(mem::ParseAmount(bad, 10, "time"), PlatformError);
    }
}

TEST(RegisterAccess, WrittenBytesReadBackAndASilentBoardIsAnError) {
    sim::SimBoard board;
    SimLink link(board);
    dataexchange_t record{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};
    // The bus has to be configured through the same link and record before any register access.
    ASSERT_TRUE(seq::I2cConfigure(link, record));

    mem::WriteRegisters(link, record, 0x28, 0x40, {0x11, 0x22, 0x33});
    EXPECT_EQ(mem::ReadRegisters(link, record, 0x28, 0x40, 3), (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
    // Reading one byte at 0x41 returns the middle byte written, so the simulated memory keeps
    // consecutive bytes at consecutive pointers.
    EXPECT_EQ(mem::ReadRegisters(link, record, 0x28, 0x41, 1), (std::vector<std::uint8_t>{0x22}));

    link.answering = false;
    // When the link fails, both read and write throw PlatformError instead of returning quietly.
    EXPECT_THROW(mem::ReadRegisters(link, record, 0x28, 0x40, 1), PlatformError);
    EXPECT_THROW(mem::WriteRegisters(link, record, 0x28, 0x40, {0x01}), PlatformError);
}

}  // namespace
