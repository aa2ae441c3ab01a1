// Feeds arbitrary lines to the SPI entry scanner and bytes to the BCD
// conversions and checks what must hold whatever the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Bcd.h"
#include "core/SpiEntryScan.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void CheckBcd(std::uint8_t b) {
    const unsigned tens = b >> 4;
    const unsigned ones = b & 15u;
    const auto decoded = FromBcd(b);
    Check(decoded.has_value() == (tens <= 9 && ones <= 9));
    if (decoded) Check(*decoded == tens * 10 + ones && ToBcd(*decoded) == b);
    if (b < 100) Check(ToBcd(b) == (((b / 10) << 4) | (b % 10)));
    if (b >= 100 && b < 128) Check(ToBcd(b) == ToBcd(static_cast<std::uint8_t>(b - 100)));

    // Shown in the plain base as its decimal value, in the BCD base as the
    // decoded number or as two hex digits and 'h'.
    Check(ReceivedValueText(b, false) == std::to_string(b));
    const std::string shown = ReceivedValueText(b, true);
    if (decoded) {
        Check(shown == std::to_string(*decoded));
    } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        Check(shown == std::string(hex) + "h");
    }
}

void CheckField(const std::string& field) {
    const auto v = ScanHexField(field);
    if (v) Check(std::any_of(field.begin(), field.end(), IsHexDigit));
}

void CheckScan(const std::string& line) {
    const SpiEntryScan plain = ScanSpiEntry(line);

    if (line.empty()) {
        Check(plain.error.has_value() && plain.steps.empty() && !plain.address);
        Check(std::string(plain.error->what()) == "Range check error");
        return;
    }
    if (line[0] != 'A' && line[0] != 'a') {
        Check(!plain.address && plain.steps.empty() && !plain.error && !plain.stepCounter);
        return;
    }
    Check(plain.address.has_value() && plain.stepCounter.has_value());

    std::size_t writes = 0;
    std::size_t reads = 0;
    for (const SpiStep& step : plain.steps) {
        if (step.kind == SpiStep::Kind::Write) ++writes;
        else ++reads;
    }

    // A line whose data fields are all two hex digits sends exactly those
    // digits' values, whatever they are: "A<aa> D<dd> D<dd> ...". (A second
    // digit 'D' would be read once more as a write letter.)
    bool wellFormed = line.size() >= 3 && (line.size() - 3) % 4 == 0 && IsHexDigit(line[1]) && IsHexDigit(line[2]);
    for (std::size_t k = 3; wellFormed && k < line.size(); k += 4)
        wellFormed = line[k] == ' ' && line[k + 1] == 'D' && IsHexDigit(line[k + 2]) && IsHexDigit(line[k + 3]) &&
                     line[k + 3] != 'D' && line[k + 3] != 'd';
    if (wellFormed) {
        Check(!plain.error && writes == (line.size() - 3) / 4 && reads == 0);
        for (std::size_t i = 0; i < plain.steps.size(); ++i)
            Check(plain.steps[i].data == *ScanHexField(line.substr(3 + 4 * i + 2, 2)));
    }

    // Letters are only looked for from the fourth typed character on.
    const std::string tail = line.size() > 3 ? line.substr(3) : std::string();
    Check(writes <= static_cast<std::size_t>(std::count_if(tail.begin(), tail.end(),
                                                           [](char c) { return c == 'D' || c == 'd'; })));
    Check(reads <= static_cast<std::size_t>(std::count_if(tail.begin(), tail.end(),
                                                          [](char c) { return c == 'R' || c == 'r'; })));

    // The scan ends one past the working line (the line without its A and
    // without the D of each write), never before position 3.
    const auto workingLength = static_cast<std::int64_t>(line.size()) - 1 - static_cast<std::int64_t>(writes);
    Check(*plain.stepCounter == std::max<std::int64_t>(3, workingLength + 1));

    // The range error only follows a write letter that ended the line.
    if (plain.error) {
        Check(!plain.steps.empty() && plain.steps.back().kind == SpiStep::Kind::Write);
        Check(std::string(plain.error->what()) == "Range check error");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0) CheckBcd(data[0]);
    const std::string line(reinterpret_cast<const char*>(data), size);
    CheckField(line.substr(0, 2));
    CheckScan(line);
    return 0;
}
