#pragma once
// velquor-cli as a function: runs one command line against a HID platform and
// returns the exit code. main() hands it the standard streams; tests hand it
// their own streams and a simulated platform.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "device/HidPlatform.h"

namespace cli {

inline constexpr int ExitDone = 0;
inline constexpr int ExitNoBoard = 1;  // board not found, or lost mid-run
inline constexpr int ExitUsage = 2;
inline constexpr int ExitRefused = 3;  // a line refused by its parser
inline constexpr int ExitShort = 4;    // listen: --timeout came before --count values

struct Streams {
    std::istream& in;            // -f -
    std::ostream& out;           // data only
    std::ostream& err;           // progress and errors
    int outFd = -1;              // the descriptor behind out, watched for a reader that went away
    bool errIsTerminal = false;  // progress lines are drawn only on a terminal
};

// platform: the platform to use instead of the native one or the simulated
// demo board (tests); nullptr for what the command line asks.
int RunCli(const std::vector<std::string>& args, Streams io, std::shared_ptr<device::HidPlatform> platform = nullptr);

// Asks a running listen or bridge to end (the signal handlers call it).
void RequestStop();
bool StopRequested();
void ClearStopRequest();

}  // namespace cli
