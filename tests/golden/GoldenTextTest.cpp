// The golden recordings' own text helpers: a fault here would let a changed
// recording pass or make a stable one flaky.

#include <gtest/gtest.h>

#include <string>

#include "GoldenText.h"

namespace {

// Each case masks a whole string. The empty string and a string of separators only must come back
// unchanged.
TEST(GoldenText, MaskKeepsTheShapeOfDatesAndTimesOnly) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"02:27:59", "#:#:#"},
        {"13 Dec 2026 12:09:57", "# # # #:#:#"},
        {"4/5/26 9:01:02 PM", "#/#/# #:#:# #"},
        {"", ""},
        {" - ", " - "},
    };
    for (const auto& c : cases) EXPECT_EQ(golden::MaskWords(c.text), c.masked) << c.text;
}

TEST(GoldenText, LogFileShowsEveryByteAndMasksOnlyTheHeaderDate) {
    // The NUL is appended as a char because a string literal would end there. The input covers a
    // masked header, an empty line, a backslash, CR, bytes outside printable ASCII including tab,
    // and a last line without '\n'.
    const std::string bytes = std::string("I2C   13 Dec 2026 12:09:57\n\n***Transmitted***\nA50\\x\r\n") + '\0' +
                              "\x7F\xC0\tEND\r\n" + "tail";
    EXPECT_EQ(golden::LogFileText(bytes),
              "  | I2C   # # # #:#:#\\n\n"
              "  | \\n\n"
              "  | ***Transmitted***\\n\n"
              "  | A50\\\\x\\r\\n\n"
              "  | \\x00\\x7F\\xC0\\x09END\\r\\n\n"
              "  | tail(no line end)\n");
}

TEST(GoldenText, QuotedEscapesWhatWouldHideADifference) {
    // Quote, backslash, CR, LF and the control byte are escaped, while the three bytes above 0x7F
    // stay as they are.
    EXPECT_EQ(golden::Quoted("a\"b\\c\r\n\x01 \xE2\x90\x80"), "\"a\\\"b\\\\c\\r\\n\\x01 \xE2\x90\x80\"");
    EXPECT_EQ(golden::Quoted(""), "\"\"");
}

TEST(GoldenText, RecordLineMarksFailedExchanges) {
    const std::uint8_t record[10] = {0, 0, 3, 0, 0, 0, 0, 0, 0xAB, 1};
    EXPECT_EQ(golden::RecordLine('W', record, true), "W 00 00 03 00 00 00 00 00 AB 01 # greeting");
    // FAIL comes after the ten bytes and before the description.
    EXPECT_EQ(golden::RecordLine('R', record, false), "R 00 00 03 00 00 00 00 00 AB 01 FAIL # value 0xAB waiting");
}

TEST(GoldenText, DifferenceShowsTheFirstDifferingLinesWithContext) {
    // The cases cover a change in the middle, an added last line, a removed first line and a
    // missing final newline. Ranges follow HunkRange, so removing "a" gives "-1,4 +1,3".
    const std::string expected = "a\nb\nc\nd\ne\nf\ng\nh\n";
    const struct {
        const char* actual;
        const char* diff;
    } cases[] = {
        {"a\nb\nc\nd\nE\nf\ng\nh\n", "@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+E\n f\n g\n h\n"},
        {"a\nb\nc\nd\ne\nf\ng\nh\ni\n", "@@ -6,3 +6,4 @@\n f\n g\n h\n+i\n"},
        {"b\nc\nd\ne\nf\ng\nh\n", "@@ -1,4 +1,3 @@\n-a\n b\n c\n d\n"},
        {"a\nb\nc\nd\ne\nf\ng\nh", "(the files differ only in the last line end)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(golden::FirstDifference(expected, c.actual, "s"),
                  std::string("--- expected/s.txt\n+++ actual/s.txt\n") + c.diff)
            << c.actual;
    }
    // Equal text must give an empty string, which MatchesExpected takes as success.
    EXPECT_EQ(golden::FirstDifference(expected, expected, "s"), "");
}

}  // namespace
