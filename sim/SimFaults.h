#pragma once
// The ways the simulated board can misbehave on request (--sim-fault NAME,
// repeatable, for the window and velquor-cli alike), read from their names:
//
//   reads-fail     every feature-report read from the board fails
//   foreign        a device with the board's IDs but other strings is
//                  attached besides the board (listed before it)
//   foreign-only   that device is attached and the board is not
//   delay=N        every feature report to or from the board takes N ms
//   unplug=N,M     the board unplugs N s after start and comes back M s
//                  later, over and over (N s plugged in, M s away); N and M
//                  may have decimals, e.g. unplug=0.5,0.03

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct SimFaults {
    bool readsFail = false;
    bool foreign = false;      // a device with the board's IDs and other strings
    bool boardAbsent = false;  // the board itself is not attached
    std::chrono::milliseconds reportDelay{0};
    // Unplugging: plugged in for unplugAfter, then away for unplugFor, over
    // and over; zero: never.
    std::chrono::microseconds unplugAfter{0};
    std::chrono::microseconds unplugFor{0};
};

// Reads one fault ("reads-fail", "delay=20", ...) into faults. Returns the
// reason when the text names no fault or its value is wrong; faults is then
// unchanged.
std::optional<std::string> AddSimFault(SimFaults& faults, std::string_view text);

// The faults as the programs' --help lists them, one indented line each.
std::string SimFaultHelp();

}  // namespace sim
