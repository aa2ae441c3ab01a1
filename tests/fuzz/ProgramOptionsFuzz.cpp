// Arbitrary command lines (arguments separated by NUL bytes) and trace
// records: the parser always decides, a refusal names what it refuses, and
// a trace line always has its fixed shape.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/ProgramOptions.h"
#include "device/TraceLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);

    const ProgramOptions o = ParseProgramOptions(args);
    if (o.error.empty()) {
        if (o.toolkitArguments.size() > args.size()) std::abort();
        if (o.traceFile.find('\0') != std::string::npos) std::abort();
    } else if (o.error.find('\'') == std::string::npos) {
        std::abort();  // every refusal names the argument it refuses
    }

    if (size >= 11) {
        dataexchange_t r{};
        std::memcpy(r.byte, data, 10);
        const bool ok = (data[10] & 1) != 0;
        const double seconds = static_cast<double>(data[10]) * 1000.123456;
        const std::string line = FormatTraceLine(seconds, ok ? 'W' : 'R', r, ok);
        const std::size_t head = line.find(' ');
        // The fields, then " # " and the record in words on the same line.
        const std::size_t words = line.find(" # ");
        if (head == std::string::npos || words != head + 2 + 30 + (ok ? 0 : 5)) std::abort();
        if (line.size() == words + 3 || line.find('\n') != std::string::npos) std::abort();
        if (line[head - 7] != '.') std::abort();
    }
    return 0;
}
