// The text velquor-cli reads is UTF-8; its entries reach the pages' parsers
// as characters, USART text in the program's code page (Windows-1251 here).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "core/EntryText.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

TEST(EntryText, Utf8IsReadAsItsCharacters) {
    const struct {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"S Hi", u"S Hi"},
        {"S \xD0\x96\xD1\x91", u"S \u0416\u0451"},  // two-byte forms
        {"\xE2\x82\xAC", u"\u20AC"},                // three bytes
        {"\xF0\x9F\x98\x80!", u"\U0001F600!"},      // four bytes: a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},        // the last character
    };
    for (const auto& c : cases) {
        const Utf8Decoded d = DecodeUtf8(c.in);
        EXPECT_EQ(d.text, c.out) << c.in;
        EXPECT_EQ(d.invalidColumn, 0u) << c.in;
    }
}

TEST(EntryText, BytesThatAreNotUtf8AreRefusedNamingTheirColumn) {
    const struct {
        std::string in;
        int column;
    } cases[] = {
        {"AB\xFF", 3},                // never in UTF-8
        {"\xC3", 1},                  // cut short at the end
        {"a\xE2\x82z", 2},            // cut short before an ASCII byte
        {"\xD0\x96\x80", 2},          // a continuation byte on its own, after one character
        {"\xC0\xAF", 1},              // overlong two-byte form
        {"\xE0\x80\xAF", 1},          // overlong three-byte form
        {"\xED\xA0\x80", 1},          // a surrogate, encoded
        {"\xF4\x90\x80\x80", 1},      // past U+10FFFF
        {"\xE1\x88\xB4\xE1\x88", 2},  // a whole character, then a cut one
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in).invalidColumn, static_cast<std::size_t>(c.column)) << c.in;
}

class CliEntryText : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_shared<sim::SimPlatform>();
        board = std::make_shared<sim::SimBoard>();
        platform->AddBoard(board, "/dev/hidraw1");
        cli::ClearStopRequest();
    }

    int Run(const std::vector<std::string>& args, const std::string& input = {}) {
        std::istringstream in(input);
        const int code = cli::RunCli(args, {in, out, err}, platform);
        return code;
    }

    std::shared_ptr<sim::SimPlatform> platform;
    std::shared_ptr<sim::SimBoard> board;
    std::ostringstream out, err;
};

TEST_F(CliEntryText, UsartTextGoesOutInTheCodePageOneByteACharacter) {
    // Zh, yo and the euro sign are C6, B8 and 88 in Windows-1251; a character
    // it lacks is '?', a pair of surrogates one '?'.
    ASSERT_EQ(Run({"usart", "send", "S \xD0\x96\xD1\x91\xE2\x82\xAC", "S \xE6\x97\xA5\xF0\x9F\x98\x80"}), cli::ExitDone)
        << err.str();
    EXPECT_EQ(board->UsartTransmitted(), (std::vector<std::uint8_t>{0xC6, 0xB8, 0x88, '?', '?'}));
}

TEST_F(CliEntryText, AnEntryThatIsNotUtf8IsRefusedAndNothingIsSent) {
    // Latin-1 text, as a shell in a Latin-1 locale would pass it.
    EXPECT_EQ(Run({"usart", "send", "41", "S \xE9t\xE9"}), cli::ExitRefused);
    EXPECT_EQ(err.str(), "velquor-cli: line 2: Invalid UTF-8 at column 3\n");
    EXPECT_TRUE(board->UsartTransmitted().empty());
    EXPECT_FALSE(board->UsartStarted());
}

TEST_F(CliEntryText, AScriptMayStartWithAByteOrderMark) {
    EXPECT_EQ(Run({"i2c", "-f", "-"},
                  "\xEF\xBB\xBF"
                  "A50 M10 D07\r\nA50 M10 A51 R1\r\n"),
              cli::ExitDone)
        << err.str();
    EXPECT_EQ(out.str(), "7\n");
}

}  // namespace
