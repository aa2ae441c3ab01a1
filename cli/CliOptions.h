#pragma once
// The command line of velquor-cli, read by CLI11 into one plain structure.
// A mistake is reported as a usage error (exit code 2) naming the command's
// own --help, before any device is touched.
//
// Adding a command: write one registration function `void AddXxxCommand(
// CommandLine&)` that
//   1. adds its CLI11 subcommand under `line.root` or under a bus command
//      (`line.Bus("i2c")`), with its options bound to fields of `line.o`;
//   2. calls `line.Register(app, Command::Xxx, finish)`, where `finish` checks
//      what CLI11 cannot (returns an error text, or "" when all is well);
// then call it from ParseCliOptions (CliOptions.cpp) and give Command::Xxx a
// case in the command runner (Commands.cpp). The global options (--simulate,
// --sim-fault, --sim-eeprom, --sim-state, --trace, --json, --hex, --version)
// are taken before or after any command.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/BusSequences.h"
#include "core/DeviceAddress.h"
#include "core/EepromJob.h"
#include "core/MemoryFile.h"
#include "core/RtcTime.h"
#include "sim/SimFaults.h"

namespace cli {

enum class Command {
    None,
    List,
    UsartSend,
    UsartListen,
    UsartTransact,
    UsartBridge,
    Spi,
    SpiListen,
    I2c,
    Eeprom,        // eeprom read|write|verify|erase
    Rtc,           // rtc get|set
    I2cRegisters,  // i2c get|set|dump
};

// The memory and register tools: `eeprom read|write|verify|erase`,
// `i2c get|set|dump` and `rtc get|set`, read whole by CLI11 and the core's
// number, address and time parsers (cli/MemoryOptions.cpp). Device
// addresses are 7-bit, as i2c-tools take them (0x50 is the address byte pair
// A0/A1 of the I2C line syntax), in the range core/DeviceAddress.h checks:
// 0x03-0x77, or all of 0x00-0x7F with -a.
struct MemoryOptions {
    enum class Kind { EepromRead, EepromWrite, EepromVerify, EepromErase, RegGet, RegSet, RegDump, RtcGet, RtcSet };
    Kind kind = Kind::EepromRead;

    // eeprom: the job as far as the options tell it (the file is read and
    // the job checked whole before the board is touched: PrepareMemoryCommand)
    mem::JobOrder job;
    std::string file;
    std::optional<mem::FileFormat> format;
    std::optional<std::uint32_t> offset;
    std::optional<std::uint32_t> length;
    // registers and clock
    mem::Device7 device{0x50};
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
    bool readBack = false;
    std::uint8_t first = 0x00;
    std::uint8_t last = 0xFF;
    std::optional<mem::RtcTime> time;  // rtc set TIME; nothing: the host's clock
};

// How read values are written to standard output, one a line.
enum class ValueBase { Decimal, Hex, Bcd };

// listen --timestamps: the host time each value was taken.
enum class Timestamps { None, Iso, Relative };

struct CliOptions {
    Command command = Command::None;
    bool simulate = false;
    // --sim-fault NAME[=VALUE], repeatable, with --simulate only.
    sim::SimFaults simFaults;
    bool simFaultGiven = false;
    std::string traceFile;
    bool json = false;
    bool hex = false;  // --hex (global)
    bool bcd = false;  // --bcd (SPI and I2C)

    // The USART's speed and data bits as typed, read as the page's Apply
    // reads them; the rest as the list positions the board takes.
    std::string usartSpeed = "9600";
    std::string usartBits = "8";
    seq::UsartSettings usart;
    seq::SpiSettings spi{1, 1, 0, 0};  // 750 kHz, master, mode 0, direct
    ValueBase base = ValueBase::Decimal;
    std::vector<std::string> lines;  // LINE arguments
    std::string scriptFile;          // -f FILE ("-" is standard input)
    std::optional<long> count;       // listen --count N
    std::optional<double> timeout;   // listen --timeout SEC
    Timestamps timestamps = Timestamps::None;
    bool dump = false;   // usart listen --dump
    long waitMs = 100;   // usart transact --wait MS
    std::string link;    // bridge --link PATH
    std::string listen;  // bridge --listen HOST:PORT (empty: a pseudo-terminal)
    // eeprom, rtc, i2c get|set|dump.
    MemoryOptions memory;
    // bridge --idle-timeout SEC: a network client with no traffic this long is ended (0: never)
    double idleTimeout = 0;
    // The simulated board: the 24-series part at 0x50, and a file keeping
    // its memories between runs.
    std::string simEeprom;
    std::string simState;

    // Set when the run ends at the command line itself:
    std::string commandName;  // the command run, as its --help is asked for: "velquor-cli eeprom write"
    std::string error;        // not understood (exit 2)
    std::string errorHelp;    // the command whose --help to name: "velquor-cli usart"
    std::string text;         // --help or --version text for standard output (exit 0)
    bool version = false;     // text is the --version text
    bool usageOnly = false;   // no command at all: `text` is the usage, exit 2
};

// What the registration functions work on.
struct CommandLine {
    CLI::App& root;
    CliOptions& o;

    struct Entry {
        CLI::App* app;
        Command command;
        std::function<std::string(CliOptions&)> finish;
    };
    std::vector<Entry> commands;
    std::map<std::string, CLI::App*> buses;  // "usart", "spi", "i2c"
    // Choices kept as typed until the command line is read whole (stable addresses).
    std::list<std::string> words;

    std::string& Word(std::string initial) { return words.emplace_back(std::move(initial)); }

    void Register(CLI::App* app, Command command, std::function<std::string(CliOptions&)> finish = {}) {
        commands.push_back({app, command, std::move(finish)});
    }
    CLI::App* Bus(const std::string& name) const { return buses.at(name); }
};

void AddGlobalOptions(CommandLine& line);
void AddListCommand(CommandLine& line);
void AddUsartCommands(CommandLine& line);
void AddSpiCommands(CommandLine& line);
void AddI2cCommand(CommandLine& line);
void AddI2cRegisterCommands(CommandLine& line);  // under i2c: get, set, dump
void AddEepromCommand(CommandLine& line);
void AddRtcCommand(CommandLine& line);

CliOptions ParseCliOptions(const std::vector<std::string>& args);

// The footer every command's help ends with: where the global options go.
const std::string& GlobalsFooter();
// The command's name as its help shows it ("velquor-cli i2c get").
std::string FullName(const CLI::App* app);

std::string CliVersionText();

// The exit code's meaning, for --help and the manual page.
std::string ExitCodesText();

}  // namespace cli
