/*
 * Prints tab-separated RESULT lines and formats figures into strings for them.
 */
#include "BenchResult.h"

#include <cstdarg>
#include <cstdio>

namespace bench {

const char* Verdict(bool met) { return met ? "PASS" : "MISS"; }

void PrintResult(const std::string& measure, const std::string& figure, const std::string& target,
                 const char* verdict) {
    std::printf("RESULT\t%s\t%s\t%s\t%s\n", measure.c_str(), figure.c_str(), target.c_str(), verdict);
    // Flushed so each line appears at once when stdout is a pipe.
    std::fflush(stdout);
}

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut off; the buffer stays terminated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace bench
