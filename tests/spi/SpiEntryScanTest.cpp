#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/SpiEntryScan.h"

namespace {

SpiStep W(unsigned data) { return {SpiStep::Kind::Write, static_cast<std::uint8_t>(data)}; }
const SpiStep R{SpiStep::Kind::ReadRequest, 0};

// stepCounter: one past the end of the working line (the typed line without
// its A and without the D of each write), or 3 when that is smaller.
struct ScanCase {
    std::string line;
    std::optional<int> address;
    std::vector<SpiStep> steps;
    std::optional<int> stepCounter;
    bool rangeError;
};

std::string Describe(const std::vector<SpiStep>& steps) {
    std::string s;
    for (const auto& st : steps) {
        if (st.kind == SpiStep::Kind::ReadRequest) s += "R ";
        else s += "W" + std::to_string(st.data) + " ";
    }
    return s;
}

TEST(ScanSpiEntry, Lines) {
    const ScanCase cases[] = {
        // Data bytes go out exactly as typed.
        {"A10h D05h", 0x10, {W(0x05)}, 8, false},
        {"a10h d25h", 0x10, {W(0x25)}, 8, false},
        {"A10h D64h D80h DFFh", 0x10, {W(0x64), W(0x80), W(0xFF)}, 16, false},
        {"A3Fh D01h D02h D03h", 0x3F, {W(0x01), W(0x02), W(0x03)}, 16, false},
        // Write then read, with and without blanks and the h suffix.
        {"A10hD05hR", 0x10, {W(0x05), R}, 8, false},
        {"A10 D05 R", 0x10, {W(0x05), R}, 8, false},
        {"A10h R", 0x10, {R}, 6, false},
        {"a10h r", 0x10, {R}, 6, false},
        {"A10h R R", 0x10, {R, R}, 8, false},
        // Single-digit fields end at the h.
        {"A5h D7h", 0x05, {W(0x07)}, 6, false},
        // The address characters are never read as letters.
        {"ADDh D01h", 0xDD, {W(0x01)}, 8, false},
        // A data value ending in D is read again as an empty write.
        {"A10h D0Dh", 0x10, {W(0x0D), W(0x0D)}, 7, false},
        // A trailing write letter repeats the address value, then the look
        // for R past the end raises.
        {"A10h D", 0x10, {W(0x10)}, 5, true},
        // Bytes without their own D are not sent.
        {"A10h D01h 02h", 0x10, {W(0x01)}, 12, false},
        // Not an address line: nothing sent, the scan never starts.
        {"hello", std::nullopt, {}, std::nullopt, false},
        {" A10h D05h", std::nullopt, {}, std::nullopt, false},
        // The empty line raises before anything is sent.
        {"", std::nullopt, {}, std::nullopt, true},
        // Fields without a hexadecimal digit carry the value read before them.
        {"A10h Dxy", 0x10, {W(0x10)}, 7, false},
        {"A10h D01h Dzz", 0x10, {W(0x01), W(0x01)}, 11, false},
        {"Axy D05h", 0x00, {W(0x05)}, 7, false},
        {"Axyz Dqq R", 0x00, {W(0x00), R}, 9, false},
        // Only the address: nothing to send.
        {"A10h", 0x10, {}, 4, false},
        {"A", 0x00, {}, 3, false},
        // Signs and blanks inside a field, low 8 bits used.
        {"A-1 D-1", 0xFF, {W(0xFF)}, 6, false},
        {"A 5 D 7", 0x05, {W(0x07)}, 6, false},
        {"A10 D+F", 0x10, {W(0x0F)}, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        const SpiEntryScan scan = ScanSpiEntry(c.line);
        ASSERT_EQ(scan.address.has_value(), c.address.has_value());
        if (c.address) EXPECT_EQ(*scan.address, *c.address);
        EXPECT_EQ(scan.steps, c.steps) << Describe(scan.steps);
        EXPECT_EQ(scan.stepCounter, c.stepCounter);
        ASSERT_EQ(scan.error.has_value(), c.rangeError);
        if (c.rangeError) EXPECT_STREQ(scan.error->what(), "Range check error");
    }
}

TEST(ScanSpiEntry, AddressLettersAreNotScanned) {
    // "ARR" would be a read twice if the scan looked at the address characters.
    const SpiEntryScan scan = ScanSpiEntry("ARRh");
    ASSERT_TRUE(scan.address.has_value());
    EXPECT_EQ(*scan.address, 0x00);  // 'R' is no hex digit
    EXPECT_TRUE(scan.steps.empty());
    const SpiEntryScan dd = ScanSpiEntry("ADD");
    EXPECT_EQ(*dd.address, 0xDD);
    EXPECT_TRUE(dd.steps.empty());
}

TEST(ScanHexField, ReadsLikeAHexScanOverTwoCharacters) {
    struct FieldCase {
        std::string field;
        std::optional<int> value;
    };
    const FieldCase cases[] = {
        {"05", 0x05}, {"ff", 0xFF}, {"Ab", 0xAB}, {"7h", 0x07}, {"7", 0x07},
        {" 7", 0x07}, {"\t7", 0x07}, {"-1", 0xFF}, {"+9", 0x09}, {"0x", 0x00},
        {"", std::nullopt}, {"xy", std::nullopt}, {"h", std::nullopt}, {"  ", std::nullopt},
        {"-", std::nullopt}, {"+h", std::nullopt}, {"- ", std::nullopt},
        {std::string("\0" "5", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("field \"" + c.field + "\"");
        const auto v = ScanHexField(c.field);
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (c.value) EXPECT_EQ(*v, *c.value);
    }
}

}  // namespace
