#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EntryText.h"
#include "core/UsartLine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Entries are written as UTF-8 here and read as the window's field holds them.
UsartLineScan Scan(const std::string& utf8) { return ScanUsartLine(DecodeUtf8(utf8).text); }

TEST(ScanUsartLine, EntryForms) {
    struct Case {
        std::string entry;
        Bytes bytes;
        bool listed;
    };
    const Case cases[] = {
        // Hex groups of one or two digits, one byte each.
        {"00 11 22", {0x00, 0x11, 0x22}, true},
        {"12 34 56 78 9A BC DE F0", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, true},
        {"A5", {0xA5}, true},
        {"a5", {0xA5}, true},
        {"00 1F a5", {0x00, 0x1F, 0xA5}, true},
        {"1 2 3", {0x01, 0x02, 0x03}, true},
        {"1 22 3", {0x01, 0x22, 0x03}, true},
        // Longer even groups are read two digits at a time.
        {"AABBCC", {0xAA, 0xBB, 0xCC}, true},
        {"0102 0a0B", {0x01, 0x02, 0x0A, 0x0B}, true},
        // Leading, trailing and repeated blanks are harmless.
        {" 12", {0x12}, true},
        {"ff 0a ", {0xFF, 0x0A}, true},
        {"00  11", {0x00, 0x11}, true},
        {"00   11", {0x00, 0x11}, true},
        {"   7  ", {0x07}, true},
        // Blanks only: nothing to send, not listed.
        {"  ", {}, false},
        // Text: one blank after the S is left out, anything else is text.
        {"S Hello", {'H', 'e', 'l', 'l', 'o'}, true},
        {"sABC", {'A', 'B', 'C'}, true},
        {"S1 2", {'1', ' ', '2'}, true},
        {"S ", {}, true},
        {"s  ", {' '}, true},
        {"S  a b ", {' ', 'a', ' ', 'b', ' '}, true},
        // Text goes out in the code page; what it lacks is '?'.
        {"S Привет", {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, true},
        {"S é", {0x3F}, true},
        {"S 😀!", {0x3F, '!'}, true},
        // One character, listed once whatever it is.
        {"A", {0x41}, true},
        {"0", {0x30}, true},
        {" ", {0x20}, true},
        {"я", {0xFF}, true},
        {"😀", {0x3F}, true},
        {"S", {0x53}, true},
        {"s", {0x73}, true},
        // Nothing.
        {"", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("entry '" + c.entry + "'");
        const UsartLineScan scan = Scan(c.entry);
        EXPECT_FALSE(scan.error.has_value());
        EXPECT_EQ(scan.bytes, c.bytes);
        EXPECT_EQ(scan.listed, c.listed);
    }
}

TEST(ScanUsartLine, MalformedHexIsRefusedNamingTheColumn) {
    struct Case {
        std::string entry;
        std::string error;
    };
    const std::string odd = "Hex group at column ";
    const std::string bad = "Character at column ";
    const Case cases[] = {
        {"123 45", odd + "1 has an odd number of digits"},
        {"12 345", odd + "4 has an odd number of digits"},
        {"  AABBC", odd + "3 has an odd number of digits"},
        {"zz", bad + "1 is not a hex digit or a blank"},
        {"12 zz", bad + "4 is not a hex digit or a blank"},
        {"1z", bad + "2 is not a hex digit or a blank"},
        {"-1", bad + "1 is not a hex digit or a blank"},
        {"0x1F", bad + "2 is not a hex digit or a blank"},
        {"12\t34", bad + "3 is not a hex digit or a blank"},
        {"12 34h", bad + "6 is not a hex digit or a blank"},
        // Columns count characters.
        {"12 Я4", bad + "4 is not a hex digit or a blank"},
        {"😀 12", bad + "1 is not a hex digit or a blank"},
        {"12 😀 zz", bad + "4 is not a hex digit or a blank"},
        // The first fault from the left is the one named.
        {"123 zz", odd + "1 has an odd number of digits"},
        {"zz 123", bad + "1 is not a hex digit or a blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("entry '" + c.entry + "'");
        const UsartLineScan scan = Scan(c.entry);
        ASSERT_TRUE(scan.error.has_value());
        EXPECT_EQ(std::string(scan.error->what()), c.error);
        EXPECT_TRUE(scan.bytes.empty());
        EXPECT_FALSE(scan.listed);
    }
}

TEST(ScanUsartLine, TextLoopLeavesStepCounter) {
    struct Case {
        std::string entry;
        std::optional<std::int32_t> step;
    };
    const Case cases[] = {
        {"S Hello", 8},          {"sABC", 5},         {"S ", 3},          {"S", 3}, {"s", 3}, {"s  ", 4},
        {"12 34", std::nullopt}, {"A", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(Scan(c.entry).stepCounter, c.step);
    }
}

}  // namespace
