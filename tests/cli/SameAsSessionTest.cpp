// One operation through velquor-cli and through the session's API directly
// (what the Python package calls) puts the same records on the wire, reads
// the board as often, and fails the same way: a table of operations, each run
// on a healthy board and on boards whose reports fail.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/Commands.h"
#include "core/EepromJob.h"
#include "core/EntryText.h"
#include "core/I2cLine.h"
#include "core/SpiLine.h"
#include "session/BoardBus.h"
#include "session/Lookup.h"
#include "session/StartUp.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

// The trace's lines without their time: direction, record and result.
std::vector<std::string> TraceLines(const std::string& path) {
    // The file's opening is not checked: a missing trace reads as no lines, which the test treats
    // as nothing sent.
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
}

std::u16string Wide(const std::string& line) { return DecodeUtf8(line).text; }

// The parameter of each run: which kind of feature report the simulated interface fails, or none.
enum class Fault { None, ReadsFail, WritesFail };

struct Outcome {
    std::vector<std::string> trace;
    std::string error;  // the first line of what ended it, empty when it went through
};

struct Operation {
    const char* name;
    std::vector<std::string> cli;
    // The same operation as calls on the session's bus; a failure arrives as an exception whose
    // message ThroughSession keeps.
    std::function<void(session::Bus&)> api;
};

class SameAsSession : public ::testing::TestWithParam<Fault> {
protected:
    // A fresh platform for every run, so each path starts alike: the same clock, the same SPI
    // pattern and the same fault. Byte i holds i*3 cut to 8 bits, so byte 100 holds 300 mod 256 =
    // 44.
    std::shared_ptr<sim::SimPlatform> Board() {
        auto platform = std::make_shared<sim::SimPlatform>();
        auto board = std::make_shared<sim::SimBoard>();
        const std::size_t index = platform->AddBoard(board, "/dev/hidraw1");
        board->SetClockSource([] { return sim::ClockTime{10, 20, 30, 1, 13, 12, 2026}; });
        for (std::size_t i = 0; i < board->SpiMemory().size(); ++i)
            board->SpiMemory()[i] = static_cast<std::uint8_t>(i * 3);
        platform->Interface(index).failGetFeature = GetParam() == Fault::ReadsFail;
        platform->Interface(index).failSetFeature = GetParam() == Fault::WritesFail;
        return platform;
    }

    std::string TracePath(const char* who) {
        // The process id keeps concurrent test processes apart. The file is removed first so that
        // a trace left by an earlier operation is not read as this one's.
        const std::string path = ::testing::TempDir() + "velquor-same-" + who + "." + std::to_string(getpid());
        std::remove(path.c_str());
        return path;
    }

    Outcome ThroughCli(std::vector<std::string> args) {
        const std::string trace = TracePath("cli");
        args.insert(args.begin(), {"--trace", trace});
        std::istringstream in;
        std::ostringstream out, err;
        cli::ClearStopRequest();
        const int code = cli::RunCli(args, {in, out, err}, Board());
        Outcome o{TraceLines(trace), ""};
        // Any code but ExitDone counts as failure. Only the text between the program's prefix and
        // the first newline is kept, so "velquor-cli: the board was lost: broken pipe\n" becomes
        // "the board was lost: broken pipe".
        if (code != cli::ExitDone) {
            const std::string text = err.str();
            const std::string prefix = "velquor-cli: ";
            EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
            o.error = text.substr(prefix.size(), text.find('\n') - prefix.size());
        }
        return o;
    }

    Outcome ThroughSession(const std::function<void(session::Bus&)>& operation) {
        session::StartOptions options;
        options.traceFile = TracePath("session");
        // These steps build by hand what the CLI builds for itself: the trace file, the HID
        // library on the simulated platform, tracing, the board search and the bus.
        session::StartUp start(options, {}, Board());
        HIDLibrary<dataexchange_t> lib(start.Platform());
        start.Trace(lib, TraceWriter::Clock::now());
        session::FindBoard(lib);
        session::BoardBus bus(lib);
        std::string error;
        // A thrown exception becomes the error text; Finish runs either way before the trace file
        // is read, and an empty error means the operation went through.
        try {
            operation(bus);
        } catch (const std::exception& e) {
            error = e.what();
        }
        start.Finish(lib);
        return {TraceLines(options.traceFile), error};
    }
};

const std::vector<Operation>& Operations() {
    // This is built once and shared by all three fault runs. Each entry pairs CLI words with the
    // calls they must amount to, including the configure steps the CLI makes on its own.
    static const std::vector<Operation> operations = {
        {"usart send",
         {"usart", "--speed", "115200", "send", "41 42", "S hi"},
         [](session::Bus& bus) {
             bus.UsartConfigure(seq::UsartSettingsFromText("115200", "8", 0, 0, 0));
             bus.UsartStart();
             bus.UsartSend({0x41, 0x42});
             bus.UsartSend({'h', 'i'});
         }},
        {"spi line",
         {"spi", "--speed", "187.5", "A10h D25h R R"},
         [](session::Bus& bus) {
             // The CLI's "--speed 187.5" must come out as this configuration for the records to
             // match.
             bus.SpiConfigure({2, 1, 0, 0});
             bus.SpiRunLine(ScanSpiLine(Wide("A10h D25h R R")));
         }},
        {"i2c line",
         {"i2c", "A50h M00h A51h R2"},
         [](session::Bus& bus) {
             bus.I2cConfigure();
             bus.I2cRunSteps(ScanI2cLine(Wide("A50h M00h A51h R2")).steps);
         }},
        {"i2c set and get",
         {"i2c", "set", "0x68", "8", "0x5a", "--read-back"},
         [](session::Bus& bus) {
             bus.I2cConfigure();
             // In the CLI, --read-back is a one-byte RegisterGet after the set.
             bus.RegisterSet({0x68}, 8, {0x5a});
             bus.RegisterGet({0x68}, 8, 1);
         }},
        {"i2c dump",
         {"i2c", "dump", "0x50", "--range", "0x04-0x13"},
         [](session::Bus& bus) {
             bus.I2cConfigure();
             bus.RegisterDump({0x50}, 0x04, 0x13);
         }},
        // A reserved address is refused before anything is sent, unless asked for.
        {"i2c get, reserved address",
         {"i2c", "get", "0x78", "0"},
         [](session::Bus& bus) { bus.RegisterGet({0x78}, 0, 1); }},
        {"i2c get, reserved address with -a",
         {"i2c", "get", "-a", "0x78", "0"},
         [](session::Bus& bus) {
             bus.I2cConfigure();
             // "-a" widens the allowed range to All, so 0x78 goes out.
             bus.RegisterGet({0x78, mem::AddressRange::All}, 0, 1);
         }},
        {"rtc get",
         {"rtc", "get"},
         [](session::Bus& bus) {
             bus.I2cConfigure();
             bus.ClockGet({0x68});
         }},
        {"rtc set",
         {"rtc", "set", "2031-07-04T23:59:58"},
         [](session::Bus& bus) {
             bus.I2cConfigure();
             bus.ClockSet({0x68}, mem::CalendarTime(2031, 7, 4, 23, 59, 58));
         }},
        {"eeprom read",
         {"eeprom", "read", "--part", "24C02", "--offset", "8", "--length", "20"},
         [](session::Bus& bus) {
             bus.I2cConfigure();
             mem::JobOrder order;
             order.part = *mem::FindPart("24C02");
             order.offset = 8;
             order.length = 20;
             mem::EepromJob job(order);
             mem::SteadyJobClock clock;
             bus.EepromRun(job, clock, {});
         }},
    };
    return operations;
}

// Both paths run on fresh boards with the same fault, and their traces must match line for line.
TEST_P(SameAsSession, SameRecordsAndSameFailure) {
    for (const Operation& op : Operations()) {
        const Outcome cli = ThroughCli(op.cli);
        const Outcome direct = ThroughSession(op.api);
        EXPECT_EQ(cli.trace, direct.trace) << op.name;
        // An EEPROM job's message adds how far it got to the session's words.
        std::smatch m;
        std::string said = cli.error;
        // "the board was lost after 8 of 20 bytes read (broken pipe)" is rewritten as "the board
        // was lost: broken pipe"; without the part in parentheses it becomes just "the board was
        // lost".
        if (std::regex_match(cli.error, m,
                             std::regex(
                                 R"(the board was lost after [0-9,]+ of [0-9,]+ bytes [a-z0-9, ]+?(?: \((.*)\))?)")))
            said = "the board was lost" + (m[1].matched ? ": " + m[1].str() : "");
        EXPECT_EQ(said, direct.error) << op.name;
        // Every operation either goes out or is refused; on a board whose
        // writes fail none goes through.
        EXPECT_FALSE(cli.trace.empty() && cli.error.empty()) << op.name;
        // When writes fail, every operation must end in an error, even the refusal of a reserved
        // address.
        if (GetParam() == Fault::WritesFail) {
            EXPECT_FALSE(cli.error.empty()) << op.name;
        }
    }
}

// The lambda names each instance by its fault, so the output shows ReadsFail and not an index.
INSTANTIATE_TEST_SUITE_P(Faults, SameAsSession, ::testing::Values(Fault::None, Fault::ReadsFail, Fault::WritesFail),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             switch (info.param) {
                                 case Fault::None: return std::string("HealthyBoard");
                                 case Fault::ReadsFail: return std::string("ReadsFail");
                                 case Fault::WritesFail: return std::string("WritesFail");
                             }
                             // This is reached only by a value outside the three named ones.
                             return std::string();
                         });

// The failures above carry the system's reason for the failed report.
TEST(SameAsSessionReason, ALostBoardSaysWhy) {
    // Only the CLI runs here, and the whole of stderr is compared, newline included, so both the
    // wording and the single line are fixed.
    auto platform = std::make_shared<sim::SimPlatform>();
    const std::size_t index = platform->AddBoard(std::make_shared<sim::SimBoard>(), "/dev/hidraw1");
    platform->Interface(index).failGetFeature = true;
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunCli({"i2c", "A50h A51h R1"}, {in, out, err}, platform), cli::ExitNoBoard);
    EXPECT_EQ(err.str(), "velquor-cli: the board was lost: broken pipe\n");
}

}  // namespace
