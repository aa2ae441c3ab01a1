// The SMBus transactions over any Bus: the steps each puts on the bus, the
// PEC appended and checked over the whole transaction, a block count out of
// range refused with the read ended on the bus, and refused input sending
// nothing. A bus that answers from a script stands in for the board.

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

#include "core/PlatformError.h"
#include "core/RegisterAccess.h"
#include "session/Smbus.h"

namespace {

// Records every step run; a read step takes the next scripted byte.
class ScriptedBus : public session::Bus {
public:
    std::vector<std::uint8_t> I2cRunSteps(const std::vector<I2cStep>& steps) override {
        ++runs;
        std::vector<std::uint8_t> read;
        for (const I2cStep& s : steps) {
            sent.push_back(s);
            if (s.action == I2cAction::ReadNext || s.action == I2cAction::ReadFinal) {
                read.push_back(answers.empty() ? 0xFF : answers.front());
                if (!answers.empty()) answers.pop_front();
            }
        }
        return read;
    }
    std::vector<std::uint8_t> RegisterGet(mem::Device7 device, std::optional<std::uint8_t> reg,
                                          std::uint32_t count) override {
        return I2cRunSteps(mem::RegisterReadSteps(mem::CheckedAddress(device), reg, count));
    }
    void RegisterSet(mem::Device7 device, std::optional<std::uint8_t> reg,
                     const std::vector<std::uint8_t>& bytes) override {
        I2cRunSteps(mem::RegisterWriteSteps(mem::CheckedAddress(device), reg, bytes));
    }

    // The bytes written on the bus (address bytes included).
    std::vector<std::uint8_t> Written() const {
        std::vector<std::uint8_t> out;
        for (const I2cStep& s : sent)
            if (s.action == I2cAction::WriteByte) out.push_back(s.value);
        return out;
    }

    std::deque<std::uint8_t> answers;
    std::vector<I2cStep> sent;
    int runs = 0;

    // Not used by the SMBus transactions.
    void UsartConfigure(const seq::UsartSettings&) override { Unused(); }
    void UsartStart() override { Unused(); }
    void UsartStop() override { Unused(); }
    void UsartSend(const std::vector<std::uint8_t>&) override { Unused(); }
    std::optional<std::uint8_t> UsartTake() override { Unused(); }
    void SpiConfigure(const seq::SpiSettings&) override { Unused(); }
    void SpiStop() override { Unused(); }
    std::vector<std::uint8_t> SpiRunLine(const SpiLineScan&) override { Unused(); }
    std::optional<std::uint8_t> SpiTakeSlave() override { Unused(); }
    void I2cConfigure() override { Unused(); }
    void I2cDisable() override { Unused(); }
    mem::RtcTime ClockGet(mem::Device7) override { Unused(); }
    void ClockSet(mem::Device7, const mem::RtcTime&) override { Unused(); }
    void EepromRun(mem::EepromJob&, mem::JobClock&, const session::EepromHooks&) override { Unused(); }
    bool Release() override { Unused(); }
    std::vector<dataexchange_t> TakeSent() override { return {}; }

private:
    [[noreturn]] static void Unused() { throw std::logic_error("not an SMBus step"); }
};

constexpr mem::Device7 Device{0x28};
constexpr std::uint8_t W = 0x50, R = 0x51;

TEST(Smbus, PecIsCrc8WithPolynomial7) {
    EXPECT_EQ(session::SmbusPec({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xF4);
    EXPECT_EQ(session::SmbusPec({}), 0x00);
    // Going on from an earlier part gives the whole's code.
    EXPECT_EQ(session::SmbusPec({'5', '6', '7', '8', '9'}, session::SmbusPec({'1', '2', '3', '4'})), 0xF4);
}

TEST(Smbus, ProcessCallWithPecCoversTheWholeTransaction) {
    ScriptedBus bus;
    const std::uint8_t pec = session::SmbusPec({W, 0x10, 0x34, 0x12, R, 0x78, 0x56});
    bus.answers = {0x78, 0x56, pec};
    EXPECT_EQ(session::SmbusProcessCall(bus, Device, 0x10, 0x1234, true), 0x5678);
    // No PEC after the write half: the one at the end covers both.
    EXPECT_EQ(bus.Written(), (std::vector<std::uint8_t>{W, 0x10, 0x34, 0x12, R}));

    ScriptedBus wrong;
    wrong.answers = {0x78, 0x56, static_cast<std::uint8_t>(pec ^ 0x80)};
    try {
        session::SmbusProcessCall(wrong, Device, 0x10, 0x1234, true);
        FAIL() << "a wrong PEC was taken";
    } catch (const session::SmbusError& e) {
        EXPECT_EQ(e.What(), session::SmbusError::Kind::Pec);
        EXPECT_NE(std::string(e.what()).find("0x28"), std::string::npos) << e.what();
    }
}

TEST(Smbus, BlockReadTakesAsManyBytesAsTheDeviceSays) {
    ScriptedBus bus;
    bus.answers = {3, 'a', 'b', 'c', 'x'};
    EXPECT_EQ(session::SmbusReadBlock(bus, Device, 0x20, false), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // The read ends with a NACKed byte and a stop after the count's bytes.
    ASSERT_GE(bus.sent.size(), 3u);
    EXPECT_EQ(bus.sent[bus.sent.size() - 3].action, I2cAction::ReadLast);
    EXPECT_EQ(bus.sent.back().action, I2cAction::StopCondition);
    EXPECT_EQ(bus.answers.front(), 'x');
}

TEST(Smbus, BlockCountOutOfRangeEndsTheReadThenRefuses) {
    for (const std::uint8_t count : {std::uint8_t{0}, std::uint8_t{33}, std::uint8_t{0xFF}}) {
        ScriptedBus bus;
        bus.answers = {count};
        try {
            session::SmbusReadBlock(bus, Device, 0x20, false);
            FAIL() << "count " << int(count) << " was taken";
        } catch (const session::SmbusError& e) {
            EXPECT_EQ(e.What(), session::SmbusError::Kind::BlockCount);
        }
        // The bus is left idle: the read ended with its last byte and a stop.
        ASSERT_GE(bus.sent.size(), 3u);
        EXPECT_EQ(bus.sent[bus.sent.size() - 3].action, I2cAction::ReadLast);
        EXPECT_EQ(bus.sent[bus.sent.size() - 2].action, I2cAction::ReadFinal);
        EXPECT_EQ(bus.sent.back().action, I2cAction::StopCondition);
    }
}

TEST(Smbus, RefusedInputSendsNothing) {
    ScriptedBus bus;
    EXPECT_THROW(session::SmbusWriteBlock(bus, Device, 0, std::vector<std::uint8_t>(33), false), PlatformError);
    EXPECT_THROW(session::SmbusBlockProcessCall(bus, Device, 0, std::vector<std::uint8_t>(33), false), PlatformError);
    EXPECT_THROW(session::SmbusQuick(bus, mem::Device7{0x78}, false), PlatformError);
    EXPECT_THROW(session::SmbusReadByte(bus, mem::Device7{0x02}, 0, false), PlatformError);
    // One message out of range refuses the whole transaction.
    EXPECT_THROW(session::I2cTransfer(bus, {{Device, false, {1}, 0}, {mem::Device7{0x80}, true, {}, 1}}),
                 PlatformError);
    EXPECT_EQ(bus.runs, 0);
    // The reserved addresses on purpose.
    session::SmbusQuick(bus, mem::Device7{0x02, mem::AddressRange::All}, true);
    EXPECT_EQ(bus.Written(), (std::vector<std::uint8_t>{0x05}));
}

TEST(Smbus, MessagesAreSplitBackInOrder) {
    ScriptedBus bus;
    bus.answers = {1, 2, 3};
    const auto read = session::I2cTransfer(bus, {{Device, false, {0x40}, 0},
                                                 {Device, true, {}, 2},
                                                 {Device, true, {}, 0},
                                                 {Device, true, {}, 1}});
    EXPECT_EQ(read, (std::vector<std::vector<std::uint8_t>>{{}, {1, 2}, {}, {3}}));
    EXPECT_EQ(bus.Written(), (std::vector<std::uint8_t>{W, 0x40, R, R, R}));
}

}  // namespace
