/*
 * Pins down the two BCD conversions byte by byte: FromBcd keeps only three bits of the tens nibble
 * and adds the ones nibble unchecked, so 0x99 gives 10+9 = 19 and 0xFF gives 70+15 = 85. ToBcd
 * reads its byte as signed, so 128 (that is, -128) gives 0xF8. The round trip holds only for 0 to
 * 79; from 80 up the masked tens bit drops 80.
 */
#include <gtest/gtest.h>

#include "channels/spi/Bcd.h"

namespace {

struct ByteCase {
    unsigned in;
    unsigned out;
};

TEST(FromBcd, DecodesWithTensMaskedAndOnesUnchecked) {
    const ByteCase cases[] = {
        {0x00, 0},  {0x05, 5},  {0x25, 25}, {0x59, 59}, {0x79, 79},
        {0x80, 0},  {0x99, 19}, {0xA5, 25}, {0x1F, 25}, {0xFF, 85},
        {0x0A, 10}, {0x7F, 85}, {0xF0, 70},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromBcd(static_cast<std::uint8_t>(c.in)), c.out) << "input 0x" << std::hex << c.in;
    }
}

TEST(ToBcd, EncodesTwoDigitsOfTheSignedByte) {
    const ByteCase cases[] = {
        {0, 0x00},   {5, 0x05},   {9, 0x09},   {10, 0x10},  {37, 0x37},  {59, 0x59},
        {99, 0x99},  {100, 0x00}, {123, 0x23}, {127, 0x27}, {128, 0xF8}, {136, 0xE0},
        {156, 0x00}, {166, 0x70}, {200, 0xFA}, {246, 0xF0}, {250, 0xFA}, {255, 0xFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToBcd(static_cast<std::uint8_t>(c.in)), c.out) << "input " << c.in;
    }
}

TEST(Bcd, RoundTripKeepsZeroTo79AndLosesEightTensAbove) {
    for (unsigned v = 0; v <= 79; ++v) {
        EXPECT_EQ(FromBcd(ToBcd(static_cast<std::uint8_t>(v))), v) << "value " << v;
    }
    for (unsigned v = 80; v <= 99; ++v) {
        EXPECT_EQ(FromBcd(ToBcd(static_cast<std::uint8_t>(v))), v - 80) << "value " << v;
    }
}

}  // namespace
