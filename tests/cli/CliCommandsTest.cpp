// velquor-cli run in-process against a simulated board: what each command
// prints, its exit code, and that bad usage and refused lines send nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "core/HexDigits.h"
#include "core/Protocol.h"
#include "core/UsartPacing.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

// One in-process run: its exit code and everything it wrote to standard output and standard error.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class CliCommands : public ::testing::Test {
protected:
    // A foreign HID device at /dev/hidraw0 comes before the board at /dev/hidraw1, so the board
    // lookup must pass over an interface that is no board. SPI memory is filled so that byte i
    // holds i; address 0x25 then reads 0x25, printed as 37. Tests that loop call SetUp again so
    // that each case starts from a new platform and an untouched board.
    void SetUp() override {
        platform = std::make_shared<sim::SimPlatform>();
        platform->AddForeign("/dev/hidraw0", 0x046D, 0xC52B);
        board = std::make_shared<sim::SimBoard>();
        boardIndex = platform->AddBoard(board, "/dev/hidraw1");
        for (std::size_t i = 0; i < board->SpiMemory().size(); ++i)
            board->SpiMemory()[i] = static_cast<std::uint8_t>(i);
        cli::ClearStopRequest();
    }

    // Standard input is the given text, empty by default; both output streams are captured for
    // comparison.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = {}) {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int code = cli::RunCli(args, {in, out, err}, platform);
        return {code, out.str(), err.str()};
    }

    std::shared_ptr<sim::SimPlatform> platform;
    std::shared_ptr<sim::SimBoard> board;
    std::size_t boardIndex = 0;
};

// Each mistake names the help of the command it was made in.
TEST_F(CliCommands, BadUsageExitsWithTwoNamingTheCommandsHelpAndSendsNothing) {
    // Each argument list is paired with the command whose help its error must name. An error in a
    // known subcommand names that subcommand ("usart send"), even when the bad option came before
    // it ("--speed 5"). An unknown subcommand ("usart chat") names its parent.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"frobnicate"}, "velquor-cli"},
        {{"usart"}, "velquor-cli usart"},
        {{"usart", "send"}, "velquor-cli usart send"},
        {{"usart", "chat"}, "velquor-cli usart"},
        {{"usart", "--speed", "5", "send", "41"}, "velquor-cli usart send"},
        {{"usart", "send", "--speed=5", "41"}, "velquor-cli usart send"},
        {{"usart", "--parity", "mark", "send", "41"}, "velquor-cli usart send"},
        {{"usart", "listen", "--count", "0"}, "velquor-cli usart listen"},
        {{"usart", "listen", "--bcd"}, "velquor-cli usart listen"},
        {{"usart", "listen", "--timestamps=utc"}, "velquor-cli usart listen"},
        {{"usart", "listen", "--dump", "--hex"}, "velquor-cli usart listen"},
        {{"usart", "transact", "41", "--wait", "x"}, "velquor-cli usart transact"},
        {{"usart", "bridge", "extra"}, "velquor-cli usart bridge"},
        {{"usart", "bridge", "--listen", "host:99999"}, "velquor-cli usart bridge"},
        {{"usart", "bridge", "--listen", "2217", "--link", "/tmp/x"}, "velquor-cli usart bridge"},
        {{"spi", "--mode", "4", "A10h R"}, "velquor-cli spi"},
        {{"spi", "--role", "slave", "A10h R"}, "velquor-cli spi"},
        {{"spi", "listen"}, "velquor-cli spi listen"},
        {{"spi", "--hex", "--bcd", "A10h R"}, "velquor-cli spi"},
        {{"i2c"}, "velquor-cli i2c"},
        {{"i2c", "-f", "x", "A50 M00"}, "velquor-cli i2c"},
        {{"i2c", "--trace"}, "velquor-cli i2c"},
        {{"list", "--count", "3"}, "velquor-cli list"},
    };
    for (const auto& [args, help] : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + ' ';
        const Outcome r = Run(args);
        EXPECT_EQ(r.code, cli::ExitUsage) << shown;
        EXPECT_TRUE(r.out.empty()) << shown;
        // Position 0 in rfind means the message must start with the prefix, not merely contain it.
        EXPECT_EQ(r.err.rfind("velquor-cli: ", 0), 0u) << shown << r.err;
        EXPECT_NE(r.err.find("\nRun '" + help + " --help'.\n"), std::string::npos) << shown << r.err;
    }
    // Nothing at all: the usage, on standard error.
    const Outcome bare = Run({});
    EXPECT_EQ(bare.code, cli::ExitUsage);
    EXPECT_TRUE(bare.out.empty());
    EXPECT_NE(bare.err.find("Usage: velquor-cli"), std::string::npos);
    // No case, the bare run included, wrote anything to the board.
    EXPECT_TRUE(board->Written().empty());
}

// Global options go before or after the command, values after a blank or '='.
TEST_F(CliCommands, OptionsTakeEitherSpellingAndAnyPlace) {
    // All four placements must print "25" with --hex, because byte 0x25 holds 0x25.
    const std::vector<std::vector<std::string>> cases = {
        {"--hex", "spi", "A25h R"},
        {"spi", "A25h R", "--hex"},
        {"spi", "--speed=750", "--hex", "A25h R"},
        {"spi", "--speed", "750", "A25h R", "--hex"},
    };
    for (const auto& args : cases) {
        SetUp();
        const Outcome r = Run(args);
        EXPECT_EQ(r.code, cli::ExitDone) << r.err;
        EXPECT_EQ(r.out, "25\n") << args[0] << ' ' << args[1];
    }
    // Both spellings of the value must configure the same divisor, 5 for 115200.
    for (const auto& args : std::vector<std::vector<std::string>>{{"usart", "--speed=115200", "send", "41"},
                                                                  {"usart", "send", "--speed", "115200", "41"}}) {
        SetUp();
        EXPECT_EQ(Run(args).code, cli::ExitDone);
        EXPECT_EQ(board->UsartDivisor(), 5);
    }
}

TEST_F(CliCommands, HelpListsEachCommandsSubcommandsAndOptions) {
    // Each case lists texts that must appear in that help, printed on standard output with
    // ExitDone.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"--help"}, {"list", "usart", "spi", "i2c", "--simulate", "--trace", "--json", "--hex", "--version"}},
        {{"list", "--help"}, {"velquor-cli list"}},
        {{"usart", "--help"}, {"send", "listen", "transact", "bridge", "--speed", "--parity"}},
        {{"usart", "send", "--help"}, {"velquor-cli usart send", "LINE", "-f FILE", "--speed"}},
        {{"usart", "listen", "--help"}, {"--count N", "--timeout SEC", "--timestamps", "--dump"}},
        {{"usart", "transact", "--help"}, {"--wait MS"}},
        {{"usart", "bridge", "--help"}, {"--link PATH", "--listen", "RFC 2217"}},
        {{"spi", "--help"}, {"listen", "--role", "--bcd", "--method"}},
        {{"spi", "listen", "--help"}, {"--count N", "--role"}},
        {{"i2c", "--help"}, {"A50h M00h A51h R3", "--bcd"}},
    };
    for (const auto& [args, texts] : cases) {
        const Outcome r = Run(args);
        EXPECT_EQ(r.code, cli::ExitDone) << args[0];
        for (const std::string& text : texts)
            EXPECT_NE(r.out.find(text), std::string::npos) << args[0] << " lacks " << text << ":\n" << r.out;
    }
    // --version is accepted at any depth and always prints the same line.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"usart", "--version"}, {"spi", "listen", "--version"}}) {
        const Outcome r = Run(args);
        EXPECT_EQ(r.code, cli::ExitDone);
        EXPECT_EQ(r.out, "velquor-cli 1.0\n");
    }
}

// Every entry is checked before the board is looked up: a refused one, even
// the last, means nothing at all is sent.
TEST_F(CliCommands, RefusedLineExitsWithThreeNamingItAndSendsNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"usart", "send", "41", "12 345"}, "", "line 2: Hex group at column 4 has an odd number of digits"},
        {{"i2c", "A50 M00 D01", "A50 M00 A51 R4h"}, "", "line 2, column 14: '4h' is not a valid integer value"},
        {{"i2c", "A50 M00 A51 R3", "A50M10"}, "", "line 2: Unexpected character at column 5"},
        {{"i2c", "A50 M00 A51 R300"}, "", "line 1: Read count at column 14 must be 1 to 255"},
        {{"i2c", "-f", "-"},
         "# write\nA50 M00 D01\n\nA50 M00 A51 Rx\n",
         "line 4, column 14: 'x' is not a valid integer value"},
        {{"spi", "A10h D01h", "A10h D"}, "", "line 2, column 7: Range check error"},
        {{"spi", "A10 R # note"}, "", "line 1: Unexpected character at column 7"},
        // Arguments are characters: texts quote them whole, columns count them.
        {{"i2c", "A50 M00 A51 Rä"}, "", "line 1, column 14: 'ä' is not a valid integer value"},
        {{"spi", "A10 Дb5"}, "", "line 1: Unexpected character at column 5"},
        {{"usart", "send", "12 Я4"}, "", "line 1: Character at column 4 is not a hex digit or a blank"},
        // Bytes that are no UTF-8 are refused where they stand.
        {{"usart", "send", "S \xC3\xA9\xFF"}, "", "line 1: Invalid UTF-8 at column 4"},
        {{"spi", "A10h R", "A10h D\xE2\x82"}, "", "line 2: Invalid UTF-8 at column 7"},
    };
    // Each refused case must exit with ExitRefused, print nothing on standard output and write
    // nothing to the board.
    for (const Case& c : cases) {
        SetUp();
        const Outcome r = Run(c.args, c.input);
        EXPECT_EQ(r.code, cli::ExitRefused) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_TRUE(board->Written().empty()) << c.error;
    }
}

TEST_F(CliCommands, ValuesReadAreWrittenOneALineInTheChosenBase) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Decimal is the default. --hex prints two upper-case digits. --bcd prints a BCD byte as its
    // digits and any other byte in hex with an 'h' (0x9A gives "9Ah"). Within an SPI entry a D
    // value changes what the next R returns ("A05 R D07 R" gives 05, then 07), and a lower-case r
    // is accepted.
    const std::vector<Case> cases = {
        {{"spi", "A25h R"}, "37\n"},
        {{"spi", "--hex", "A25h R", "A9Ah R"}, "25\n9A\n"},
        {{"spi", "--bcd", "A25h R", "A9Ah R"}, "25\n9Ah\n"},
        {{"spi", "A10h D25h", "A10h R"}, "37\n"},
        // Every read request brings its own value, in order.
        {{"spi", "--hex", "A10h R R R"}, "10\n10\n10\n"},
        {{"spi", "--hex", "A05 R D07 R DFFh r"}, "05\n07\nFF\n"},
        {{"i2c", "A50 M00 D01 02 FF", "A50 M00 A51 R3"}, "1\n2\n255\n"},
        {{"i2c", "--hex", "A50 M01 D0A", "A50 M01 A51 R1"}, "0A\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.code, cli::ExitDone) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
}

// CRLF line ends, a blank line and an indented comment must all be skipped, leaving two entries.
// The write puts 7 and 8 at EEPROM 0x10, and the read gives them back.
TEST_F(CliCommands, ScriptFromStandardInputSkipsBlankAndCommentLines) {
    // A byte-order mark at the start (an editor's UTF-8) is no part of the line.
    const Outcome r =
        Run({"i2c", "-f", "-"}, "\xEF\xBB\xBF# EEPROM round trip\r\n\nA50 M10 D07 08\r\n   # again\nA50 M10 A51 R2\n");
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, "7\n8\n");
    EXPECT_EQ(board->EepromMemory()[0x10], 7);
}

TEST_F(CliCommands, JsonReportsEachEntryWithItsRecordsAndValues) {
    // Each entry is one object a line with its line number, its text, each record sent as hex
    // bytes and the values read as numbers. A read entry sends two records here, and its value
    // comes from the second.
    const Outcome r = Run({"--json", "spi", "A10h D25h", "A10h R"});
    EXPECT_EQ(r.code, cli::ExitDone);
    EXPECT_EQ(r.out,
              "{\"line\":1,\"entry\":\"A10h D25h\",\"sent\":[\"02 02 01 01 00 00 10 25 00 00\"],\"read\":[]}\n"
              "{\"line\":2,\"entry\":\"A10h R\",\"sent\":[\"06 02 01 01 00 00 10 25 00 01\","
              "\"06 02 01 01 00 00 10 25 25 00\"],\"read\":[37]}\n");
    // A refused entry is an object with its column, its error and exit 3. The quote in the entry
    // is escaped both in "entry" and in "error".
    const Outcome refused = Run({"--json", "i2c", "A50 M00 A51 R\"4"});
    EXPECT_EQ(refused.code, cli::ExitRefused);
    EXPECT_EQ(refused.out,
              "{\"line\":1,\"entry\":\"A50 M00 A51 R\\\"4\",\"column\":14,"
              "\"error\":\"'\\\"4' is not a valid integer value\",\"exit\":3}\n");
}

// Values are numbers; only the display forms that are not (hex, a byte that
// is not BCD) are strings. Errors of every kind are one object too.
TEST_F(CliCommands, JsonValuesAreNumbersAndErrorsAreObjects) {
    // Each argument list is paired with the "read" arrays of its lines in order, joined by '|'.
    const std::vector<std::pair<std::vector<std::string>, std::string>> reads = {
        {{"spi", "A25h R", "A9Ah R"}, "[37]|[154]"},
        {{"spi", "--hex", "A25h R", "A9Ah R"}, "[\"25\"]|[\"9A\"]"},
        {{"spi", "--bcd", "A25h R", "A9Ah R"}, "[25]|[\"9Ah\"]"},
    };
    for (const auto& [args, expected] : reads) {
        SetUp();
        std::vector<std::string> all = {"--json"};
        all.insert(all.end(), args.begin(), args.end());
        const Outcome r = Run(all);
        EXPECT_EQ(r.code, cli::ExitDone) << r.err;
        std::string got;
        // Takes the text from '[' to ']' after each "read": key. The key is 7 characters, so at +
        // 7 is the '[', and a length of (index of ']') − at − 6 keeps both brackets; `"read":[37]`
        // gives "[37]".
        for (std::size_t at = r.out.find("\"read\":"); at != std::string::npos; at = r.out.find("\"read\":", at + 1))
            got += (got.empty() ? "" : "|") + r.out.substr(at + 7, r.out.find(']', at) - at - 6);
        EXPECT_EQ(got, expected) << args[1];
    }

    // A usage error in JSON mode is an object on standard output, not text on standard error, and
    // it carries exit 2.
    const Outcome usage = Run({"--json", "spi", "--mode", "9", "A10h R"});
    EXPECT_EQ(usage.code, cli::ExitUsage);
    EXPECT_EQ(usage.out.rfind("{\"error\":\"--mode: '9' is not one of 0, 1, 2, 3", 0), 0u) << usage.out;
    EXPECT_NE(usage.out.find("\"exit\":2}\n"), std::string::npos);

    // With the board unplugged, the lookup finds none. The report is one object with exit 1, and
    // "--json" is accepted after the entries.
    platform->Unplug(boardIndex);
    const Outcome none = Run({"i2c", "A50 M00 A51 R1", "--json"});
    EXPECT_EQ(none.code, cli::ExitNoBoard);
    EXPECT_EQ(none.out, "{\"error\":\"no board found\",\"exit\":1}\n");
}

TEST_F(CliCommands, UsartListenWritesReceivedBytesRawOrAsHex) {
    // Bytes injected before the run are received once listening starts; "--count 3" ends the run
    // as soon as three have arrived, long before the timeout.
    board->InjectUsartReceive({0x41, 0x0A, 0xFF});
    const Outcome hex = Run({"usart", "listen", "--hex", "--count", "3", "--timeout", "10"});
    EXPECT_EQ(hex.code, cli::ExitDone) << hex.err;
    EXPECT_EQ(hex.out, "41\n0A\nFF\n");
    EXPECT_FALSE(board->UsartStarted());  // stopped at the end

    board->InjectUsartReceive({'O', 'K', 0x00});
    const Outcome raw = Run({"usart", "listen", "--count", "3", "--timeout", "10"});
    // Raw output keeps the NUL byte, so the expected string is built with an explicit length of 3.
    EXPECT_EQ(raw.out, std::string("OK\0", 3));

    // Nothing arrives: the timeout ends it, still a success...
    const Outcome quiet = Run({"usart", "listen", "--timeout", "0.02"});
    EXPECT_EQ(quiet.code, cli::ExitDone);
    EXPECT_TRUE(quiet.out.empty());
    // ...unless a count was asked for and not reached.
    board->InjectUsartReceive({0x41});
    // Only one of the two counted bytes arrives. The timeout ends the run with ExitShort, after
    // the byte that did arrive is printed and with "1 of 2" on standard error.
    const Outcome shortRun = Run({"usart", "listen", "--hex", "--count", "2", "--timeout", "0.05"});
    EXPECT_EQ(shortRun.code, cli::ExitShort);
    EXPECT_EQ(shortRun.out, "41\n");
    EXPECT_NE(shortRun.err.find("1 of 2"), std::string::npos);
    EXPECT_FALSE(board->UsartStarted());
}

TEST_F(CliCommands, UsartListenDumpsSixteenBytesARow) {
    std::vector<std::uint8_t> bytes;
    // Even indices hold i and odd ones 'a' + i, so the bytes run 00 62 02 64 and so on. The dump
    // shows 16 bytes a row as four-digit groups after an eight-digit offset, then the text with
    // non-printing bytes as '.'. The short second row is padded so its text lines up with the row
    // above.
    for (int i = 0; i < 20; ++i) bytes.push_back(static_cast<std::uint8_t>(i % 2 ? 'a' + i : i));
    board->InjectUsartReceive(bytes);
    const Outcome r = Run({"usart", "listen", "--dump", "--count", "20", "--timeout", "10"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out,
              "00000000: 0062 0264 0466 0668 086a 0a6c 0c6e 0e70  .b.d.f.h.j.l.n.p\n"
              "00000010: 1072 1274                                .r.t\n");
}

TEST_F(CliCommands, ListenTimestampsEachValue) {
    board->InjectSpiSlaveReceive({0x12, 0x34});
    // The ISO form is UTC with milliseconds and a trailing Z. The values 0x12 and 0x34 print as 18
    // and 52; either may come on either line.
    const Outcome iso = Run({"spi", "--role", "slave", "listen", "--count", "2", "--timeout", "10", "--timestamps"});
    EXPECT_EQ(iso.code, cli::ExitDone) << iso.err;
    const std::regex isoLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (18|52)\n)");
    EXPECT_TRUE(std::regex_match(iso.out.substr(0, iso.out.find('\n') + 1), isoLine)) << iso.out;
    EXPECT_TRUE(std::regex_match(iso.out.substr(iso.out.find('\n') + 1), isoLine)) << iso.out;

    board->InjectUsartReceive({'A'});
    const Outcome relative =
        Run({"--json", "usart", "listen", "--count", "1", "--timeout", "10", "--timestamps=relative"});
    // Relative timestamps in JSON are a "t" field of seconds with three decimals, beside the value
    // read (65 for 'A').
    EXPECT_TRUE(std::regex_match(relative.out, std::regex(R"(\{"t":\d+\.\d{3},"read":65\}\n)"))) << relative.out;
}

TEST_F(CliCommands, UsartTransactPrintsTheAnswerUntilTheLineIsQuiet) {
    // The peer answers each byte with its upper-case letter; the answer to
    // the last byte comes after the send ends.
    board->SetUsartPeer([](std::uint8_t b) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(b - 0x20)}; });
    const Outcome r = Run({"usart", "transact", "S ok", "--wait", "30"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, "OK");
    EXPECT_EQ(board->UsartTransmitted(), (std::vector<std::uint8_t>{'o', 'k'}));
    EXPECT_FALSE(board->UsartStarted());
    // The same exchange with --hex prints each answer byte as its own line.
    const Outcome hex = Run({"--hex", "usart", "transact", "S ok"});
    EXPECT_EQ(hex.out, "4F\n4B\n");
}

// Counts the flushes that reach the output: on a real one each is a write(2).
class CountingBuffer final : public std::stringbuf {
public:
    // Every call of sync(), counted once each, so a test can tell how often the output was
    // flushed.
    int syncs = 0;

protected:
    // Counts the flush and then hands it on, so the buffered text still lands in the string.
    int sync() override {
        ++syncs;
        return std::stringbuf::sync();
    }
};

// A long answer goes out in batches (before each wait for the board), not in
// one write a byte.
TEST_F(CliCommands, UsartTransactWritesTheAnswerInBatches) {
    std::vector<std::uint8_t> text(200);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>('a' + i % 26);
    // Each byte sent brings back the same 200 letters, a to z repeated. "S ?" sends one byte, so
    // the output is those 200 letters exactly once.
    board->SetUsartPeer([text](std::uint8_t) { return text; });
    for (const bool hex : {false, true}) {
        SCOPED_TRACE(hex);
        CountingBuffer buffer;
        std::ostream out(&buffer);
        std::istringstream in;
        std::ostringstream err;
        std::vector<std::string> args{"usart", "transact", "S ?", "--wait", "30"};
        if (hex) args.insert(args.begin(), "--hex");
        EXPECT_EQ(cli::RunCli(args, {in, out, err}, platform), cli::ExitDone) << err.str();
        std::string expected;
        for (const std::uint8_t b : text) {
            char pair[4];
            // "%02X\n" writes three characters and the NUL, which fill pair exactly.
            std::snprintf(pair, sizeof pair, "%02X\n", b);
            expected += hex ? std::string(pair) : std::string(1, static_cast<char>(b));
        }
        EXPECT_EQ(buffer.str(), expected);
        // Flushes come before each wait for the board, so their number
        // follows how the values arrive; one a byte would be 200.
        EXPECT_LT(buffer.syncs, 100) << "one flush a byte would be 200";
    }
}

// A long send reads the board at least once after every UsartSendsPerRead
// transmits, and every byte the loopback peer returned comes out, in order.
TEST_F(CliCommands, UsartSendReadsTheBoardBetweenRunsOfTransmitsAndLosesNothing) {
    std::string line;
    std::string expected;
    // b is i·7 + i/256, taken mod 256. Because 7 is odd, each block of 256 values covers every
    // byte, and i/256 shifts each block by one: i = 1 gives 0x07, i = 256 gives 1793 mod 256 =
    // 0x01.
    for (int i = 0; i < 4096; ++i) {
        const auto b = static_cast<std::uint8_t>(i * 7 + i / 256);
        line += HexByte(b) + ' ';
        expected += static_cast<char>(b);
    }
    // Empties the exchange trace, so only this run's records are counted below.
    board->ClearExchanges();
    // All 4096 hex pairs arrive on standard input as a single line. The board's USART peer returns
    // each byte, so the output must equal the bytes themselves as raw characters.
    const Outcome r = Run({"usart", "transact", "-f", "-", "--wait", "50"}, line + '\n');
    ASSERT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, expected);
    ASSERT_EQ(board->UsartTransmitted().size(), 4096u);

    std::size_t run = 0, longest = 0, transmits = 0;
    // Each Read resets the run, and each USART transmit record lengthens it; other writes leave it
    // as it is. The longest run is the most transmits sent with no read in between.
    for (const sim::SimBoard::TraceEntry& e : board->Exchanges()) {
        if (e.direction == sim::SimBoard::Direction::Read) {
            run = 0;
        } else if (e.record[proto::field::Command] == proto::command::Usart &&
                   e.record[proto::field::Operation] == proto::usart_op::Transmit) {
            ++transmits;
            longest = std::max(longest, ++run);
        }
    }
    EXPECT_EQ(transmits, 4096u);
    EXPECT_LE(longest, UsartSendsPerRead);
}

TEST_F(CliCommands, LastI2cLineLeftOpenIsEndedWithAStop) {
    // The last entry leaves the I2C transaction open. The CLI ends it with one more record, warns
    // on standard error and still exits with ExitDone.
    const Outcome open = Run({"i2c", "A50 M10 D07", "A50 M10"});
    EXPECT_EQ(open.code, cli::ExitDone) << open.err;
    EXPECT_NE(open.err.find("ended it with a stop condition"), std::string::npos);
    ASSERT_FALSE(board->Written().empty());
    // Only bytes 0 and 2 of the final record are checked.
    const dataexchange_t last = board->Written().back();
    EXPECT_EQ(last.byte[0], 3);
    EXPECT_EQ(last.byte[2], 2);  // the stop condition

    SetUp();
    // The lone "D07" line ends the transaction the first line opened, so no warning is printed.
    const Outcome closed = Run({"i2c", "A50 M10", "D07"});  // the data line's stop closes it
    EXPECT_EQ(closed.code, cli::ExitDone) << closed.err;
    EXPECT_TRUE(closed.err.empty()) << closed.err;
}

TEST_F(CliCommands, ScriptThatCannotBeReadIsAUsageErrorNamingIt) {
    const std::string folder = ::testing::TempDir();
    // A folder and a missing file must both fail to read, with exit 2, a message quoting the path
    // and nothing sent.
    for (const std::string& path : {folder, folder + "/no-such-script.txt"}) {
        const Outcome r = Run({"i2c", "-f", path});
        EXPECT_EQ(r.code, cli::ExitUsage) << path;
        EXPECT_NE(r.err.find("cannot read '" + path + "'"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(board->Written().empty());
}

TEST_F(CliCommands, SpiSlaveListenWritesWhatTheOutsideMasterSent) {
    board->InjectSpiSlaveReceive({0x12, 0x34, 0x99});
    // With --bcd, 0x12, 0x34 and 0x99 print as their own digits, because each is valid BCD.
    const Outcome r = Run({"spi", "--role", "slave", "listen", "--bcd", "--count", "3", "--timeout", "10"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, "12\n34\n99\n");
}

TEST_F(CliCommands, UsartSendPutsTheEntriesBytesOnTheLine) {
    // "S Hi" sends text, "0D 0A" sends hex bytes, "7" puts the byte '7' (0x37) on the line, and
    // the empty last entry adds nothing.
    const Outcome r = Run({"usart", "--speed", "115200", "send", "S Hi", "0D 0A", "7", ""});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(board->UsartTransmitted(), (std::vector<std::uint8_t>{'H', 'i', 0x0D, 0x0A, '7'}));
    EXPECT_EQ(board->UsartDivisor(), 5);  // 12000000 / (16 x 115200) - 1
    EXPECT_TRUE(r.out.empty());
}

TEST_F(CliCommands, ASpeedTheBoardRunsFarFromIsConfiguredWithAWarning) {
    // Divisor 5 makes the board run at 12000000 / (16 × 6) = 125000 bit/s. 125000 / 115200 is 8.5
    // % above the speed asked for, so a warning is printed, yet the byte is still sent.
    const Outcome fast = Run({"usart", "--speed", "115200", "send", "41"});
    EXPECT_EQ(fast.code, cli::ExitDone);
    EXPECT_EQ(fast.err,
              "velquor-cli: The board runs at 125000 bit/s, 8.5 % above 115200 bit/s; most devices need the two "
              "within 2 %.\n");
    EXPECT_EQ(board->UsartDivisor(), 5);
    EXPECT_EQ(board->UsartTransmitted(), (std::vector<std::uint8_t>{0x41}));

    // 57600 gives divisor 12 and 12000000 / (16 × 13) ≈ 57692 bit/s, about 0.16 % off, within 2 %,
    // so nothing is printed.
    const Outcome close = Run({"usart", "--speed", "57600", "send", "41"});
    EXPECT_EQ(close.code, cli::ExitDone);
    EXPECT_EQ(close.err, "");
}

TEST_F(CliCommands, BoardLostMidRunExitsWithOne) {
    // The line's peer pulls the board out after the first byte.
    board->SetUsartPeer([this](std::uint8_t) {
        platform->Unplug(boardIndex);
        return std::vector<std::uint8_t>{};
    });
    const Outcome usart = Run({"usart", "send", "01 02 03"});
    EXPECT_EQ(usart.code, cli::ExitNoBoard);
    EXPECT_EQ(board->UsartTransmitted(), std::vector<std::uint8_t>{1});
    EXPECT_NE(usart.err.find("the board was lost"), std::string::npos);

    platform->Replug(boardIndex);
    // With the board back but every feature report failing, an I2C read also ends with ExitNoBoard
    // and prints nothing.
    platform->Interface(boardIndex).failGetFeature = true;
    const Outcome i2c = Run({"i2c", "A50 M00 A51 R3"});
    EXPECT_EQ(i2c.code, cli::ExitNoBoard);
    EXPECT_TRUE(i2c.out.empty());
}

// A board that answers but lets every SPI value after the first get lost.
class LosingPlatform : public sim::SimPlatform {
public:
    // Zeroes byte 10 of every successful report after the first one where that byte is nonzero.
    // The post-increment lets the first such report through (0 > 0 is false), and valuesSeen
    // counts them all.
    bool GetFeature(device::HidHandle h, unsigned char* report, std::size_t length) override {
        const bool ok = sim::SimPlatform::GetFeature(h, report, length);
        // The report holds its ID first, then the record: byte 9 at 10.
        if (ok && length > 10 && report[10] != 0 && valuesSeen++ > 0) report[10] = 0;
        return ok;
    }
    int valuesSeen = 0;
};

TEST_F(CliCommands, SpiValueThatNeverArrivesEndsTheCommand) {
    auto losing = std::make_shared<LosingPlatform>();
    auto spiBoard = std::make_shared<sim::SimBoard>();
    losing->AddBoard(spiBoard, "/dev/hidraw1");
    spiBoard->SpiMemory()[0x05] = 0x05;
    std::istringstream in;
    std::ostringstream out, err;
    // The first request's value arrives and is printed; the second's never
    // does, however often the reply is read.
    EXPECT_EQ(cli::RunCli({"spi", "A05 R R"}, {in, out, err}, losing), cli::ExitNoBoard);
    EXPECT_EQ(out.str(), "5\n");
    EXPECT_EQ(err.str(), "velquor-cli: the board did not answer the SPI read request\n");
}

TEST_F(CliCommands, NoBoardExitsWithOneAndSaysWhyWhenADeviceWontOpen) {
    // With no board at all, both a command and "list" exit with ExitNoBoard.
    platform->Unplug(boardIndex);
    const Outcome gone = Run({"i2c", "A50 M00 D01"});
    EXPECT_EQ(gone.code, cli::ExitNoBoard);
    EXPECT_NE(gone.err.find("no board found"), std::string::npos);
    EXPECT_EQ(Run({"list"}).code, cli::ExitNoBoard);

    platform->Replug(boardIndex);
    // An interface that cannot be opened is listed with its open error after a tab. The command
    // sending to it names its path and the reason.
    platform->Interface(boardIndex).openable = false;
    platform->Interface(boardIndex).openError = "permission denied: install the udev rule, see README";
    const Outcome locked = Run({"list"});
    EXPECT_EQ(locked.code, cli::ExitNoBoard);
    EXPECT_EQ(locked.out, "/dev/hidraw1\tcannot be opened: permission denied: install the udev rule, see README\n");
    const Outcome send = Run({"spi", "A10h R"});
    EXPECT_NE(send.err.find("(/dev/hidraw1) cannot be opened: permission denied"), std::string::npos) << send.err;
}

TEST_F(CliCommands, ListShowsWhichInterfaceIsTheBoard) {
    auto other = std::make_shared<sim::SimBoard>();
    // One board opens and a second cannot. "list" shows both, each with its state, and exits with
    // ExitDone; the foreign device at /dev/hidraw0 does not appear in either form.
    const std::size_t locked = platform->AddBoard(other, "/dev/hidraw2");
    platform->Interface(locked).openable = false;
    platform->Interface(locked).openError = "permission denied";
    const Outcome r = Run({"list"});
    EXPECT_EQ(r.code, cli::ExitDone);
    EXPECT_EQ(r.out,
              "/dev/hidraw1\tboard\tvelquor@example.org Ostrand\n"
              "/dev/hidraw2\tcannot be opened: permission denied\n");
    const Outcome json = Run({"--json", "list"});
    EXPECT_EQ(json.out,
              "{\"path\":\"/dev/hidraw1\",\"board\":true,\"opens\":true,\"description\":\"velquor@example.org "
              "Ostrand\"}\n"
              "{\"path\":\"/dev/hidraw2\",\"board\":false,\"opens\":false,\"reason\":\"permission denied\"}\n");
}

}  // namespace

// The demo board of --simulate with its faults (no platform handed in).
TEST_F(CliCommands, SimulatedFaultModes) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    };
    // The SPI read that most cases share; on the demo board, address 0x10 reads 16.
    const std::vector<std::string> read = {"spi", "A10h R"};
    // Appends the shared read after the given options.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), read.begin(), read.end());
        return head;
    };
    // reads-fail makes SPI and I2C reads end with ExitNoBoard. foreign, delay=1 and unplug=60,1
    // still read 16, while foreign-only finds no board. An unknown fault, "delay" without a value
    // and a fault without --simulate are usage errors.
    const Case cases[] = {
        {with({"--simulate"}), cli::ExitDone, "16\n"},
        {with({"--simulate", "--sim-fault", "reads-fail"}), cli::ExitNoBoard, ""},
        {{"--simulate", "--sim-fault", "reads-fail", "i2c", "A50 M00 A51 R1"}, cli::ExitNoBoard, ""},
        {with({"--simulate", "--sim-fault", "foreign"}), cli::ExitDone, "16\n"},
        {with({"--simulate", "--sim-fault", "foreign-only"}), cli::ExitNoBoard, ""},
        {with({"--simulate", "--sim-fault", "delay=1"}), cli::ExitDone, "16\n"},
        {with({"--simulate", "--sim-fault", "unplug=60,1"}), cli::ExitDone, "16\n"},
        {with({"--simulate", "--sim-fault", "no-such-fault"}), cli::ExitUsage, ""},
        {with({"--simulate", "--sim-fault", "delay"}), cli::ExitUsage, ""},
        {with({"--sim-fault", "reads-fail"}), cli::ExitUsage, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + ' ';
        std::istringstream in;
        std::ostringstream out, err;
        // With no platform handed in, the run uses the demo board that --simulate builds.
        const int code = cli::RunCli(c.args, {in, out, err}, nullptr);
        EXPECT_EQ(code, c.code) << shown << err.str();
        EXPECT_EQ(out.str(), c.out) << shown;
    }
}
