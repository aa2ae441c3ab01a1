/*
 * Reads one numeric field from a process's /proc status file by scanning lines for its name
 * prefix.
 */
#include "ProcessStatus.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

long StatusFieldKiB(pid_t pid, const char* field) {
    const std::string path = pid == 0 ? "/proc/self/status" : "/proc/" + std::to_string(pid) + "/status";
    std::ifstream in(path);
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(in, line)) {
        // rfind at 0 tests the prefix; strtol skips the padding and stops before "kB".
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

}  // namespace bench
