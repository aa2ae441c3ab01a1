#pragma once
// The program's command-line options. Without any, the program behaves as
// the plain window on the real board.

#include <string>
#include <vector>

#include "sim/SimFaults.h"

struct ProgramOptions {
    bool simulate = false;  // --simulate: the simulated board instead of hardware
    std::string traceFile;  // --trace FILE: every record written and read, appended
    // --sim-fault NAME[=VALUE], repeatable, with --simulate only: how the
    // simulated board misbehaves.
    sim::SimFaults simFaults;
    std::string simEeprom;  // --sim-eeprom PART: the simulated 24-series part at 0x50
    std::string simState;   // --sim-state FILE: the simulated memories kept between runs
    bool help = false;      // --help
    bool version = false;   // --version
    std::string error;      // set when the command line is not understood
    // Options of the toolkit itself (-platform offscreen, -style fusion, ...),
    // passed on to it unchanged, in order.
    std::vector<std::string> toolkitArguments;
};

// Reads the arguments after the program name.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& args);

std::string UsageText(const std::string& programName);
std::string VersionText();
