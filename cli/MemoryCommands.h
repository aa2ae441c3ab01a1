#pragma once
// velquor-cli's memory and register tools: `eeprom read|write|verify|erase`,
// `i2c get|set|dump` and `rtc get|set`, run on the session's bus operations
// (register access, the clock, EEPROM jobs) and printed. Their options are
// read in cli/MemoryOptions.cpp.

#include <iosfwd>
#include <optional>
#include <string>

#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "session/Bus.h"

namespace cli {

inline constexpr int ExitFile = 6;      // an output file could not be written
inline constexpr int ExitMismatch = 5;  // verify or read-back found differences
// Nothing answers at the device address: every register the command needs
// reads 0xFF, which is what the board returns where no device acknowledges.
inline constexpr int ExitNoDevice = 7;
inline constexpr int ExitInterrupted = 130;

// Reads the input file (standard input `in` for "-") whole and checks the
// job against the part, before any board is touched. Returns an error text,
// or nothing.
std::optional<std::string> PrepareMemoryCommand(MemoryOptions& o, std::istream& in);

// Runs a prepared command; returns the exit code. Progress goes to io.err
// when it is a terminal; StopRequested() cancels between pages. A lost board
// ends it with session::BoardLost, as every other command.
int RunMemoryCommand(const MemoryOptions& o, Streams io, session::Bus& bus, bool json);

}  // namespace cli
