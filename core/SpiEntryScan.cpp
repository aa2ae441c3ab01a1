#include "core/SpiEntryScan.h"

namespace {

// Characters at 1-based positions [first, first + 1] of the line; positions
// past the end are simply absent.
std::string FieldAt(const std::string& line, std::size_t first) {
    if (first < 1 || first > line.size()) return {};
    return line.substr(first - 1, 2);
}

}  // namespace

SpiEntryScan ScanSpiEntry(const std::string& line) {
    SpiEntryScan scan;
    if (line.empty()) {
        scan.error = PlatformError::RangeCheck();
        return scan;
    }
    if (line[0] != 'A' && line[0] != 'a') return scan;

    // One conversion variable for the whole line: a field without a digit
    // leaves it as the field before left it.
    std::uint8_t value = 0;
    if (auto v = ScanHexField(FieldAt(line, 2))) value = *v;
    scan.address = value;

    // Positions below are 1-based over the working line without its letter A.
    std::string w = line.substr(1);
    std::int32_t p = 3;
    while (static_cast<std::size_t>(p) <= w.size()) {
        const std::size_t at = static_cast<std::size_t>(p);
        if (w[at - 1] == 'D' || w[at - 1] == 'd') {
            if (auto v = ScanHexField(FieldAt(w, at + 1))) value = *v;
            w.erase(at - 1, 1);
            scan.steps.push_back({SpiStep::Kind::Write, value});
        }
        // After a deletion the position may lie past the end of the line.
        if (at > w.size()) {
            scan.stepCounter = p;
            scan.error = PlatformError::RangeCheck();
            return scan;
        }
        if (w[at - 1] == 'R' || w[at - 1] == 'r') {
            scan.steps.push_back({SpiStep::Kind::ReadRequest, 0});
        }
        ++p;
    }
    scan.stepCounter = p;
    return scan;
}
