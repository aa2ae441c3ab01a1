#pragma once
// Runs a program from a mocked-kernel test as an ordinary user would: with
// this process's environment (the preload and the testbed's folder), bounded
// by timeout(1), and, as root, without the capabilities that override file
// modes, so a node without access fails to open as it does for a user.

#include <string>
#include <vector>

namespace mockhid {

struct CommandOutcome {
    int code = -1;  // the exit status, -1 when it did not exit
    std::string out;
    std::string err;
};

// environment: NAME=value entries added for the program; argv: the program
// and its arguments (none may hold a single quote).
CommandOutcome RunAsUser(const std::vector<std::string>& environment, const std::vector<std::string>& argv,
                         int timeoutSeconds);

}  // namespace mockhid
