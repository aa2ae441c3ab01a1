#pragma once
// The command line of velquor-cli, read into one plain structure. Each
// command takes its own options; a mistake is reported as a usage error
// (exit code 2) naming the command, before any device is touched.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/BusSequences.h"

namespace cli {

enum class Command { None, List, UsartSend, UsartListen, UsartBridge, Spi, SpiListen, I2c, Memory };

// How read values are written to standard output, one a line.
enum class ValueBase { Decimal, Hex, Bcd };

struct CliOptions {
    Command command = Command::None;
    bool simulate = false;
    std::string traceFile;
    bool json = false;
    bool help = false;       // --help: the text of `helpTopic`
    bool version = false;
    Command helpTopic = Command::None;
    std::string helpWord;    // the command word the help is for ("usart", "spi", ...)

    // The USART's speed and data bits as typed, read as the page's Apply
    // reads them; the rest as the list positions the board takes.
    std::string usartSpeed = "9600";
    std::string usartBits = "8";
    seq::UsartSettings usart;
    seq::SpiSettings spi{1, 1, 0, 0};  // 750 kHz, master, mode 0, direct
    ValueBase base = ValueBase::Decimal;
    std::vector<std::string> lines;   // LINE arguments
    std::string scriptFile;           // -f FILE ("-" is standard input)
    std::optional<long> count;        // listen --count N
    std::optional<double> timeout;    // listen --timeout SEC
    std::string link;                 // bridge --link PATH
    // eeprom, rtc, i2c get|set|dump: the command's words and options, read
    // by the memory tools themselves (cli/MemoryCommands).
    std::vector<std::string> memoryArgs;
    // The simulated board: the 24-series part at 0x50, and a file keeping
    // its memories between runs.
    std::string simEeprom;
    std::string simState;

    std::string error;  // set when the command line is not understood
};

CliOptions ParseCliOptions(const std::vector<std::string>& args);

// The --help text of a command (Command::None: the program's overview).
std::string HelpText(Command topic);
std::string CliVersionText();

}  // namespace cli
