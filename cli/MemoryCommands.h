#pragma once
// velquor-cli's memory and register tools: `eeprom read|write|verify|erase`,
// `i2c get|set|dump` and `rtc get|set`. Device addresses are 7-bit, as
// i2c-tools take them (0x50 is the address byte pair A0/A1 of the I2C line
// syntax). The option reading is here; the work is the core's EEPROM jobs,
// register access and clock layout.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/HidLink.h"
#include "core/EepromJob.h"
#include "core/MemoryFile.h"
#include "core/RtcTime.h"

namespace cli {

inline constexpr int ExitFile = 6;      // an output file could not be written
inline constexpr int ExitMismatch = 5;  // verify or read-back found differences
inline constexpr int ExitInterrupted = 130;

// Whether a command line's command is one of these tools: its first word
// after the common options is eeprom or rtc, or i2c followed by get, set or dump.
bool IsMemoryCommandWord(const std::string& word, const std::string& next);

struct MemoryOptions {
    enum class Kind { EepromRead, EepromWrite, EepromVerify, EepromErase, RegGet, RegSet, RegDump, RtcGet, RtcSet };
    Kind kind = Kind::EepromRead;
    bool help = false;
    std::string helpText;
    std::string error;

    // eeprom
    mem::JobOrder job;
    std::string file;
    std::optional<mem::FileFormat> format;
    std::optional<std::uint32_t> offset;
    std::optional<std::uint32_t> length;
    // registers and clock
    std::uint8_t device7 = 0x50;
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
    bool readBack = false;
    std::uint8_t first = 0x00;
    std::uint8_t last = 0xFF;
    std::optional<mem::RtcTime> time;  // rtc set TIME; nothing: the host's clock
};

// args: the command's words and options, from "eeprom", "rtc" or "i2c" on.
MemoryOptions ParseMemoryOptions(const std::vector<std::string>& args);

// Reads the input file (standard input `in` for "-") and checks the job
// against the part, before any board is touched. Returns an error text, or
// nothing.
std::optional<std::string> PrepareMemoryCommand(MemoryOptions& o, std::istream& in);

// Runs a prepared command; returns the exit code. Progress goes to io.err
// when it is a terminal; StopRequested() cancels between pages. A board the
// link lost on the way ends it with BoardLost, as every other command.
int RunMemoryCommand(const MemoryOptions& o, Streams io, HidLink& link, dataexchange_t& record, bool json);

}  // namespace cli
