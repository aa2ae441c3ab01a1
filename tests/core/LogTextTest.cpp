// The log file's bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogText.h"

using namespace std::string_literals;

namespace {

struct LogTextCase {
    const char* name;
    std::u16string header;
    std::u16string dateTime;
    std::vector<std::u16string> transmit;
    std::u16string receive;  // the pane's text with its line ends
    std::string expected;
};

class LogTextTable : public ::testing::TestWithParam<LogTextCase> {};

TEST_P(LogTextTable, BytesMatchTheLayout) {
    const auto& c = GetParam();
    EXPECT_EQ(BuildLogText(c.header, c.dateTime, c.transmit, c.receive), c.expected);
}

// Save writes the pane as it holds it (LF line ends) in pieces: wherever a
// piece ends, the bytes are the same.
TEST_P(LogTextTable, WriterFedThePaneInPiecesGivesTheSameBytes) {
    const auto& c = GetParam();
    std::u16string pane;
    for (std::size_t i = 0; i < c.receive.size(); ++i) {
        const bool lineEnd = c.receive.compare(i, 2, u"\r\n") == 0;
        pane += lineEnd ? u'\n' : c.receive[i];
        i += lineEnd;
    }
    for (std::size_t split = 0; split <= pane.size(); ++split) {
        LogTextWriter log(c.header, c.dateTime, split);
        for (const auto& line : c.transmit) log.AddSentLine(line);
        log.AddReceivedText(std::u16string_view(pane).substr(0, split));
        log.AddReceivedText(std::u16string_view(pane).substr(split));
        EXPECT_EQ(log.Finish(), c.expected) << "pieces split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LogTextTable,
    ::testing::Values(
        LogTextCase{"BothPanesEmpty",
                    u"USART   ",
                    u"13.12.2026 08:12:46",
                    {},
                    u"",
                    "USART   13.12.2026 08:12:46\n"
                    "\n"
                    "***Transmitted***\n"
                    "\n"
                    "***Recieved***\n"
                    "\n"
                    "END\r\n"},
        LogTextCase{"UsartExample",
                    u"USART   ",
                    u"13.12.2026 08:12:46",
                    {u"00 11", u"S Hi"},
                    u"41\r\n42\r\n",
                    "USART   13.12.2026 08:12:46\n"
                    "\n"
                    "***Transmitted***\n"
                    "00 11\r\n"
                    "S Hi\r\n"
                    "\n"
                    "***Recieved***\n"
                    "41\r\n"
                    "42\r\n"
                    "\n"
                    "END\r\n"},
        LogTextCase{"SpiHeaderMidnightDateOnly",
                    u"SPI   ",
                    u"13.12.2026",
                    {u"A10h R"},
                    u"7\r\n",
                    "SPI   13.12.2026\n\n***Transmitted***\nA10h R\r\n\n***Recieved***\n7\r\n\nEND\r\n"},
        LogTextCase{"I2cHeader",
                    u"I2C   ",
                    u"1/2/26 3:04:05 PM",
                    {},
                    u"255\r\n0\r\n",
                    "I2C   1/2/26 3:04:05 PM\n\n***Transmitted***\n\n***Recieved***\n255\r\n0\r\n\nEND\r\n"},
        // Cyrillic and other characters of the code page become its single
        // bytes; characters outside it become '?'. No byte-order mark.
        LogTextCase{"AboveAsciiInWindows1251",
                    u"USART   ",
                    u"13.12.2026",
                    {u"S \u041F\u0440\u0438\u0432\u0435\u0442", u"S \u20AC\u00A9", u"S \u4E2D\U0001F600"},
                    u"\u0451\r\n\u00FF\r\n",
                    "USART   13.12.2026\n\n***Transmitted***\n"
                    "S \xCF\xF0\xE8\xE2\xE5\xF2\r\n"
                    "S \x88\xA9\r\n"
                    "S ??\r\n"
                    "\n***Recieved***\n"
                    "\xB8\r\n"
                    "?\r\n"
                    "\nEND\r\n"},
        // Empty lines and control bytes are written as they stand.
        LogTextCase{"EmptyLinesAndControlBytes",
                    u"USART   ",
                    u"d",
                    {u""},
                    u"\r\n\0\r\n\r\r\n\x7F\r\n"s,
                    "USART   d\n\n***Transmitted***\n\r\n\n***Recieved***\n"
                    "\r\n"
                    "\0\r\n"s
                    "\r\r\n"
                    "\x7F\r\n"
                    "\nEND\r\n"},
        // A last line typed without a line end is written without one.
        LogTextCase{"OpenLastLine",
                    u"I2C   ",
                    u"d",
                    {},
                    u"12\r\nnote",
                    "I2C   d\n\n***Transmitted***\n\n***Recieved***\n12\r\nnote\nEND\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogTextWriter, ControlPicturesBecomeTheirBytesAfterTheLineEndsAreFound) {
    // The USART character view: a received LF is one byte followed by the
    // line's own CR LF, never a line end of its own.
    LogTextWriter log(u"USART   ", u"d");
    log.AddReceivedText(u"\u240A\n\u2400\nA\u2421\n\u240D", true);
    EXPECT_EQ(log.Finish(),
              "USART   d\n\n***Transmitted***\n\n***Recieved***\n"
              "\n\r\n"
              "\0\r\n"s
              "A\x7F\r\n"
              "\r"
              "\nEND\r\n");
}

}  // namespace
