/*
 * Checks how a USART entry line becomes bytes, and how ReadHexPair reads one window of text.
 * Entries come in four forms, each with its expected bytes and how many times it is listed: hex
 * pairs, text after "S" or "s", a single character, and an empty line. The text form also leaves a
 * step counter, which the other forms leave empty. ReadHexPair is checked against the way a "%x"
 * scan reads a value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/usart/UsartEntry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ScanUsartEntry, EntryForms) {
    struct Case {
        std::string entry;
        Bytes bytes;
        int listed;
    };
    // The exact bytes fix the current reading even for odd spacing. For example, a triple blank
    // adds a 0x00, and an unbroken "AABBCC" gives only 0xCC.
    const Case cases[] = {
        // Hexadecimal pairs.
        {"00 11 22", {0x00, 0x11, 0x22}, 1},
        {"12 34 56 78 9A BC DE F0", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, 1},
        {"A5", {0xA5}, 1},
        {"a5", {0xA5}, 1},
        {"ff 0a ", {0xFF, 0x0A}, 1},
        {"00  11", {0x00, 0x11}, 1},
        {"00   11", {0x00, 0x00, 0x11}, 1},
        {"1 2 3", {0x01, 0x12, 0x23}, 1},
        {"123 45", {0x23, 0x45}, 1},
        {"AABBCC", {0xCC}, 1},
        {" 12", {0x01, 0x12}, 1},
        {"00 1F a5", {0x00, 0x1F, 0xA5}, 1},
        // Malformed pairs are read as "%x" reads them; no hex digit gives 0.
        {"zz", {0x00}, 1},
        {"12 zz", {0x12, 0x00}, 1},
        {"1z", {0x01}, 1},
        {"-1", {0xFF}, 1},
        {"+F", {0x0F}, 1},
        {"  ", {0x00, 0x00}, 1},
        {"1 ", {0x01}, 1},
        // Text.
        {"S Hello", {'H', 'e', 'l', 'l', 'o'}, 1},
        {"sABC", {'B', 'C'}, 1},
        {"S ", {}, 1},
        {"s  ", {' '}, 1},
        {"S  a b ", {' ', 'a', ' ', 'b', ' '}, 1},
        {"S \xCF\xF0\xE8", {0xCF, 0xF0, 0xE8}, 1},  // code-page bytes pass unchanged
        // One character.
        {"A", {0x41}, 1},
        {"0", {0x30}, 1},
        {" ", {0x20}, 1},
        {"\xFF", {0xFF}, 1},
        {"S", {0x53}, 2},
        {"s", {0x73}, 2},
        // Nothing.
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("entry '" + c.entry + "'");
        const UsartEntryScan scan = ScanUsartEntry(c.entry);
        EXPECT_EQ(scan.bytes, c.bytes);
        EXPECT_EQ(scan.timesListed, c.listed);
    }
}

// For text entries the counter is the length plus one: "S Hello" has 7 characters and gives 8. A
// lone "S" or "s" also gives 3.
TEST(ScanUsartEntry, TextLoopLeavesStepCounter) {
    struct Case {
        std::string entry;
        std::optional<std::int32_t> step;
    };
    const Case cases[] = {
        {"S Hello", 8}, {"sABC", 5}, {"S ", 3}, {"S", 3}, {"s", 3}, {"s  ", 4},
        {"12 34", std::nullopt}, {"A", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(ScanUsartEntry(c.entry).stepCounter, c.step);
    }
}

TEST(ReadHexPair, ReadsLikeHexScanConversion) {
    struct Case {
        std::string window;
        std::uint8_t value;
    };
    // Leading blanks are skipped, a sign is allowed, and reading stops at the first non-hex
    // character. The value is then cut to a byte: "-F" is -15, which becomes 256 - 15 = 241 =
    // 0xF1.
    const Case cases[] = {
        {"00", 0x00}, {"ff", 0xFF}, {"Ab", 0xAB}, {"7", 0x07},  {" 7", 0x07}, {"\t7", 0x07},
        {"7 ", 0x07}, {"7z", 0x07}, {"z7", 0x00}, {"zz", 0x00}, {"", 0x00},   {" ", 0x00},
        {"-1", 0xFF}, {"-F", 0xF1}, {"+a", 0x0A}, {"-", 0x00},  {"+-", 0x00}, {"0x", 0x00},
        {"1x", 0x01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("window '" + c.window + "'");
        EXPECT_EQ(ReadHexPair(c.window), c.value);
    }
}

}  // namespace
