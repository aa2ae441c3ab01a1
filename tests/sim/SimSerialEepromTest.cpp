// The simulated 24-series part as the EEPROM jobs rely on it: a read goes on
// from wherever the pointer was left (by an address phase, a read or a
// write) and rolls over at the end of the array; a page write wraps within
// its page.
#include <gtest/gtest.h>

#include <vector>

#include "core/EepromParts.h"
#include "sim/SimSerialEeprom.h"

namespace {

using Micros = sim::SimSerialEeprom::Micros;

struct Part {
    sim::SimSerialEeprom eeprom{*mem::FindPart("24C256"), 0x50};
    Micros now{1'000'000};

    Part() {
        for (std::size_t i = 0; i < eeprom.Memory().size(); ++i)
            eeprom.Memory()[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    // The address phase of a read: device, two address bytes, stop.
    void Address(std::uint32_t at) {
        ASSERT_TRUE(eeprom.Select(0x50, false, now));
        eeprom.WriteByte(static_cast<std::uint8_t>(at >> 8));
        eeprom.WriteByte(static_cast<std::uint8_t>(at));
        eeprom.Stop(now);
    }
    std::vector<std::uint8_t> Read(std::size_t n) {
        std::vector<std::uint8_t> out;
        if (!eeprom.Select(0x50, true, now)) return out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(eeprom.ReadByte());
        eeprom.Stop(now);
        return out;
    }
    std::uint8_t At(std::uint32_t i) const { return eeprom.Memory()[i]; }
};

TEST(SimSerialEeprom, SequentialReadCarriesOnAcrossTransfersAndRollsOverAtTheEnd) {
    Part p;
    p.Address(0x7FFD);
    // A read that stops and a read that starts again without an address
    // phase: one sequence, rolling over from the last byte to the first.
    EXPECT_EQ(p.Read(2), (std::vector<std::uint8_t>{p.At(0x7FFD), p.At(0x7FFE)}));
    EXPECT_EQ(p.Read(3), (std::vector<std::uint8_t>{p.At(0x7FFF), p.At(0), p.At(1)}));
    EXPECT_EQ(p.eeprom.Pointer(), 2u);
}

TEST(SimSerialEeprom, PageWriteWrapsWithinItsPageAndLeavesThePointerThere) {
    Part p;
    ASSERT_TRUE(p.eeprom.Select(0x50, false, p.now));
    p.eeprom.WriteByte(0x7F);
    p.eeprom.WriteByte(0xFE);
    for (std::uint8_t v : {0xA1, 0xA2, 0xA3, 0xA4}) p.eeprom.WriteByte(v);
    p.eeprom.Stop(p.now);
    EXPECT_EQ(p.At(0x7FFE), 0xA1);
    EXPECT_EQ(p.At(0x7FFF), 0xA2);
    EXPECT_EQ(p.At(0x7FC0), 0xA3) << "the page's first byte, not the array's";
    EXPECT_EQ(p.At(0x7FC1), 0xA4);
    EXPECT_EQ(p.At(0), 0) << "nothing rolled over to the start of the array";
    EXPECT_EQ(p.At(1), 7);
    // Busy for the write cycle: no acknowledge, then the read goes on from
    // where the write left the pointer.
    EXPECT_TRUE(p.Read(1).empty());
    p.now += sim::SimSerialEeprom::DefaultWriteCycle;
    EXPECT_EQ(p.Read(2), (std::vector<std::uint8_t>{p.At(0x7FC2), p.At(0x7FC3)}));
}

}  // namespace
