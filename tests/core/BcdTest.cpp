/*
 * Checks the two-digit BCD helpers. FromBcd decodes a byte only when both nibbles are 0 to 9, and
 * ToBcd packs a byte into two digits. The two round-trip for 0 to 99, and ReceivedValueText shows
 * a received byte either as decimal or as its BCD reading.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/Bcd.h"

namespace {

TEST(FromBcd, DecodesBothNibblesAndRefusesNonBcd) {
    struct Case {
        unsigned in;
        std::optional<unsigned> out;
    };
    const Case cases[] = {
        {0x00, 0},
        {0x05, 5},
        {0x25, 25},
        {0x59, 59},
        {0x79, 79},
        {0x80, 80},
        {0x89, 89},
        {0x90, 90},
        {0x99, 99},
        // A nibble above 9 is not BCD.
        {0x0A, std::nullopt},
        {0x1F, std::nullopt},
        {0x9A, std::nullopt},
        {0xA0, std::nullopt},
        {0xA5, std::nullopt},
        {0xFF, std::nullopt},
    };
    // The ASSERT ends the test at the first mismatch in presence, so *c.out below is only read
    // when both sides hold a value.
    for (const auto& c : cases) {
        const std::optional<std::uint8_t> got = FromBcd(static_cast<std::uint8_t>(c.in));
        ASSERT_EQ(got.has_value(), c.out.has_value()) << "input 0x" << std::hex << c.in;
        if (got) EXPECT_EQ(*got, *c.out) << "input 0x" << std::hex << c.in;
    }
}

TEST(ToBcd, EncodesTwoDigitsOfTheSignedByte) {
    struct Case {
        unsigned in;
        unsigned out;
    };
    // Values past 99 pin the encoder byte by byte: from 100 to 127 only the last two decimal
    // digits remain (100 gives 0x00, 123 gives 0x23).
    const Case cases[] = {
        {0, 0x00},   {5, 0x05},   {9, 0x09},   {10, 0x10},  {37, 0x37},  {59, 0x59},
        {99, 0x99},  {100, 0x00}, {123, 0x23}, {127, 0x27}, {128, 0xF8}, {136, 0xE0},
        {156, 0x00}, {166, 0x70}, {200, 0xFA}, {246, 0xF0}, {250, 0xFA}, {255, 0xFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToBcd(static_cast<std::uint8_t>(c.in)), c.out) << "input " << c.in;
    }
}

TEST(Bcd, RoundTripKeepsEveryTwoDigitValue) {
    for (unsigned v = 0; v <= 99; ++v) {
        EXPECT_EQ(FromBcd(ToBcd(static_cast<std::uint8_t>(v))), std::optional<std::uint8_t>(v)) << "value " << v;
    }
}

TEST(ReceivedValueText, PlainDecimalOrDecodedBcdOrHexWithSuffix) {
    struct Case {
        unsigned byte;
        bool bcdView;
        std::string text;
    };
    // Without the BCD view the byte is plain decimal (0x25 is 2*16+5 = 37). With it, a valid byte
    // shows its digits, and a byte with a nibble above 9 falls back to hex with an h suffix, as
    // 0x9A gives 9Ah.
    const Case cases[] = {
        {0x25, false, "37"}, {0x00, false, "0"},  {0x9A, false, "154"}, {0xFF, false, "255"},
        {0x25, true, "25"},  {0x05, true, "5"},   {0x80, true, "80"},   {0x99, true, "99"},
        {0x9A, true, "9Ah"}, {0x0A, true, "0Ah"}, {0xA5, true, "A5h"},  {0xFF, true, "FFh"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReceivedValueText(static_cast<std::uint8_t>(c.byte), c.bcdView), c.text)
            << "byte 0x" << std::hex << c.byte << (c.bcdView ? " BCD" : " BIN");
    }
}

}  // namespace
