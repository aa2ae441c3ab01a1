// velquor-cli run in-process against a simulated board: what each command
// prints, its exit code, and that bad usage and refused lines send nothing.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

class CliCommands : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_shared<sim::SimPlatform>();
        platform->AddForeign("/dev/hidraw0", 0x046D, 0xC52B);
        board = std::make_shared<sim::SimBoard>();
        boardIndex = platform->AddBoard(board, "/dev/hidraw1");
        for (std::size_t i = 0; i < board->SpiMemory().size(); ++i)
            board->SpiMemory()[i] = static_cast<std::uint8_t>(i);
        cli::ClearStopRequest();
    }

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

TEST_F(CliCommands, BadUsageExitsWithTwoAndSendsNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"usart"},
        {"usart", "send"},
        {"usart", "chat"},
        {"usart", "--speed", "5", "send", "41"},
        {"usart", "--parity", "mark", "send", "41"},
        {"usart", "listen", "--count", "0"},
        {"usart", "listen", "--bcd"},
        {"usart", "bridge", "extra"},
        {"spi", "--mode", "4", "A10h R"},
        {"spi", "--role", "slave", "A10h R"},
        {"spi", "listen"},
        {"i2c"},
        {"i2c", "-f", "x", "A50 M00"},
        {"i2c", "--trace"},
        {"list", "--hex"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + ' ';
        const Outcome r = Run(args);
        EXPECT_EQ(r.code, cli::ExitUsage) << shown;
        EXPECT_TRUE(r.out.empty()) << shown;
        EXPECT_NE(r.err.find("velquor-cli: "), std::string::npos) << shown;
    }
    EXPECT_TRUE(board->Written().empty());
}

// The demo board of --simulate with its faults (no platform handed in).
TEST_F(CliCommands, SimulatedFaultModes) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    };
    const std::vector<std::string> read = {"spi", "A10h R"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), read.begin(), read.end());
        return head;
    };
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
        const int code = cli::RunCli(c.args, {in, out, err}, nullptr);
        EXPECT_EQ(code, c.code) << shown << err.str();
        EXPECT_EQ(out.str(), c.out) << shown;
    }
}

TEST_F(CliCommands, HelpOnEachCommand) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "Commands:"},
        {{"list", "--help"}, "velquor-cli list"},
        {{"usart", "send", "--help"}, "send [-f FILE] LINE"},
        {{"usart", "listen", "--help"}, "--count N"},
        {{"usart", "bridge", "--help"}, "line settings a program"},
        {{"spi", "--help"}, "--role slave"},
        {{"i2c", "--help"}, "A50h M00h A51h R3"},
    };
    for (const auto& [args, text] : cases) {
        const Outcome r = Run(args);
        EXPECT_EQ(r.code, cli::ExitDone) << args[0];
        EXPECT_NE(r.out.find(text), std::string::npos) << args[0] << ": " << r.out;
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
        {{"i2c", "A50 M00 D01", "A50 M00 A51 R4h"}, "", "line 2: '4h' is not a valid integer value"},
        {{"i2c", "A50 M00 A51 R3", "A50M10"}, "", "line 2: Range check error"},
        {{"i2c", "-f", "-"}, "# write\nA50 M00 D01\n\nA50 M00 A51 Rx\n", "line 4: 'x' is not a valid integer value"},
        {{"spi", "A10h D01h", "A10h D"}, "", "line 2: "},
    };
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
    const std::vector<Case> cases = {
        {{"spi", "A25h R"}, "37\n"},
        {{"spi", "--hex", "A25h R", "A9Ah R"}, "25\n9A\n"},
        {{"spi", "--bcd", "A25h R", "A9Ah R"}, "25\n9Ah\n"},
        {{"spi", "A10h D25h", "A10h R"}, "37\n"},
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

TEST_F(CliCommands, ScriptFromStandardInputSkipsBlankAndCommentLines) {
    const Outcome r = Run({"i2c", "-f", "-"}, "# EEPROM round trip\r\n\nA50 M10 D07 08\r\n   # again\nA50 M10 A51 R2\n");
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, "7\n8\n");
    EXPECT_EQ(board->EepromMemory()[0x10], 7);
}

TEST_F(CliCommands, JsonReportsEachEntryWithItsRecordsAndValues) {
    const Outcome r = Run({"--json", "spi", "A10h D25h", "A10h R"});
    EXPECT_EQ(r.code, cli::ExitDone);
    EXPECT_EQ(r.out,
              "{\"line\":1,\"entry\":\"A10h D25h\",\"sent\":[\"02 02 01 01 00 00 10 25 00 00\"],\"read\":[]}\n"
              "{\"line\":2,\"entry\":\"A10h R\",\"sent\":[\"06 02 01 01 00 00 10 25 00 01\","
              "\"06 02 01 01 00 00 10 25 25 00\"],\"read\":[\"37\"]}\n");
    const Outcome refused = Run({"--json", "i2c", "A50 M00 A51 R\"4"});
    EXPECT_EQ(refused.code, cli::ExitRefused);
    EXPECT_EQ(refused.out,
              "{\"line\":1,\"entry\":\"A50 M00 A51 R\\\"4\",\"error\":\"'\\\"4' is not a valid integer value\"}\n");
}

TEST_F(CliCommands, UsartListenWritesReceivedBytesRawOrAsHex) {
    board->InjectUsartReceive({0x41, 0x0A, 0xFF});
    const Outcome hex = Run({"usart", "listen", "--hex", "--count", "3", "--timeout", "10"});
    EXPECT_EQ(hex.code, cli::ExitDone) << hex.err;
    EXPECT_EQ(hex.out, "41\n0A\nFF\n");
    EXPECT_FALSE(board->UsartStarted());  // stopped at the end

    board->InjectUsartReceive({'O', 'K', 0x00});
    const Outcome raw = Run({"usart", "listen", "--count", "3", "--timeout", "10"});
    EXPECT_EQ(raw.out, std::string("OK\0", 3));

    // Nothing arrives: the timeout ends it, still a success.
    const Outcome quiet = Run({"usart", "listen", "--timeout", "0.02"});
    EXPECT_EQ(quiet.code, cli::ExitDone);
    EXPECT_TRUE(quiet.out.empty());
}

TEST_F(CliCommands, SpiSlaveListenWritesWhatTheOutsideMasterSent) {
    board->InjectSpiSlaveReceive({0x12, 0x34, 0x99});
    const Outcome r = Run({"spi", "--role", "slave", "listen", "--bcd", "--count", "3", "--timeout", "10"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, "12\n34\n99\n");
}

TEST_F(CliCommands, UsartSendPutsTheEntriesBytesOnTheLine) {
    const Outcome r = Run({"usart", "--speed", "115200", "send", "S Hi", "0D 0A", "7", ""});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(board->UsartTransmitted(), (std::vector<std::uint8_t>{'H', 'i', 0x0D, 0x0A, '7'}));
    EXPECT_EQ(board->UsartDivisor(), 5);  // 12000000 / (16 x 115200) - 1
    EXPECT_TRUE(r.out.empty());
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
    platform->Interface(boardIndex).failGetFeature = true;
    const Outcome i2c = Run({"i2c", "A50 M00 A51 R3"});
    EXPECT_EQ(i2c.code, cli::ExitNoBoard);
    EXPECT_TRUE(i2c.out.empty());
}

TEST_F(CliCommands, NoBoardExitsWithOneAndSaysWhyWhenADeviceWontOpen) {
    platform->Unplug(boardIndex);
    const Outcome gone = Run({"i2c", "A50 M00 D01"});
    EXPECT_EQ(gone.code, cli::ExitNoBoard);
    EXPECT_NE(gone.err.find("no board found"), std::string::npos);
    EXPECT_EQ(Run({"list"}).code, cli::ExitNoBoard);

    platform->Replug(boardIndex);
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
              "{\"path\":\"/dev/hidraw1\",\"board\":true,\"opens\":true,\"description\":\"velquor@example.org Ostrand\"}\n"
              "{\"path\":\"/dev/hidraw2\",\"board\":false,\"opens\":false,\"reason\":\"permission denied\"}\n");
}

}  // namespace
