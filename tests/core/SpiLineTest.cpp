// The SPI line grammar: accepted lines and what they send, refused lines and
// the column their message names.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/EntryText.h"
#include "core/SpiLine.h"

namespace {

SpiStep W(unsigned data) { return {SpiStep::Kind::Write, static_cast<std::uint8_t>(data)}; }
const SpiStep R{SpiStep::Kind::ReadRequest, 0};

SpiLineScan Scan(const std::string& utf8) { return ScanSpiLine(DecodeUtf8(utf8).text); }

std::string Describe(const std::vector<SpiStep>& steps) {
    std::string s;
    for (const auto& st : steps) {
        if (st.kind == SpiStep::Kind::ReadRequest) s += "R ";
        else s += "W" + std::to_string(st.data) + " ";
    }
    return s;
}

TEST(ScanSpiLine, AcceptedLines) {
    struct Case {
        std::string line;
        int address;
        std::vector<SpiStep> steps;
        int stepCounter;  // the line's length without the A and the D letters, at least 3
    };
    const Case cases[] = {
        // Data bytes go out exactly as typed.
        {"A10h D05h", 0x10, {W(0x05)}, 8},
        {"a10h d25h", 0x10, {W(0x25)}, 8},
        {"A3Fh D01h D02h D03h", 0x3F, {W(0x01), W(0x02), W(0x03)}, 16},
        // Blanks between fields and the h are optional; letters of either case.
        {"A10hD05hR", 0x10, {W(0x05), R}, 8},
        {"A10 D05 R", 0x10, {W(0x05), R}, 8},
        {"a3fh d01h d02h r r", 0x3F, {W(0x01), W(0x02), R, R}, 16},
        {"A10h R", 0x10, {R}, 6},
        {"A10h R R R", 0x10, {R, R, R}, 10},
        {"A10 R D05 R", 0x10, {R, W(0x05), R}, 10},
        {"A5h D7h", 0x05, {W(0x07)}, 6},
        {"A5 D7", 0x05, {W(0x07)}, 4},
        {"ADDh D01h", 0xDD, {W(0x01)}, 8},
        // A data value ending in D is one byte.
        {"A10h D0Dh", 0x10, {W(0x0D)}, 8},
        {"A10hD0DhR", 0x10, {W(0x0D), R}, 8},
        // Leading and trailing blanks and tabs are harmless.
        {"  A10h D05h\t ", 0x10, {W(0x05)}, 12},
        {"A10\tD05", 0x10, {W(0x05)}, 6},
        // The address alone sends nothing.
        {"A10h", 0x10, {}, 4},
        {"A1D", 0x1D, {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        const SpiLineScan scan = Scan(c.line);
        ASSERT_FALSE(scan.error.has_value()) << scan.error->what();
        ASSERT_TRUE(scan.address.has_value());
        EXPECT_EQ(*scan.address, c.address);
        EXPECT_EQ(scan.steps, c.steps) << Describe(scan.steps);
        EXPECT_EQ(scan.stepCounter, c.stepCounter);
    }
}

TEST(ScanSpiLine, RefusedLinesNameTheColumnAndSendNothing) {
    struct Case {
        std::string line;
        std::string error;
        std::size_t column;
    };
    const Case cases[] = {
        // Typos that used to write other data.
        {"a10h d0x25", "Unexpected character at column 8", 8},
        {"A10 D 25", "Hex digit expected at column 6", 6},
        {"A10 D123", "Too many hex digits at column 8", 8},
        {"A100 D25", "Too many hex digits at column 4", 4},
        {"A10D05", "Too many hex digits at column 4", 4},
        {"A10h D01h 02h", "Unexpected character at column 11", 11},
        {"A10 R # note", "Unexpected character at column 7", 7},
        {"A10h Dxy", "Hex digit expected at column 7", 7},
        // Lines that do not start with an address.
        {"B10", "Unexpected character at column 1", 1},
        {"D25", "Unexpected character at column 1", 1},
        {"R", "Unexpected character at column 1", 1},
        {"hello", "Unexpected character at column 1", 1},
        {"Axy D05h", "Hex digit expected at column 2", 2},
        {"A-1 D-1", "Hex digit expected at column 2", 2},
        // Characters are columns: a Cyrillic letter is one.
        {"A10 Дb5", "Unexpected character at column 5", 5},
        {"Ж10 D05", "Unexpected character at column 1", 1},
        // A line that ends where digits must follow, or an empty one.
        {"A10h D", "Range check error", 7},
        {"A", "Range check error", 2},
        {"", "Range check error", 1},
        {"   ", "Range check error", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        const SpiLineScan scan = Scan(c.line);
        ASSERT_TRUE(scan.error.has_value());
        EXPECT_EQ(std::string(scan.error->what()), c.error);
        EXPECT_EQ(scan.error->Column(), c.column);
        EXPECT_FALSE(scan.address.has_value());
        EXPECT_TRUE(scan.steps.empty());
        EXPECT_FALSE(scan.stepCounter.has_value());
    }
}

}  // namespace
