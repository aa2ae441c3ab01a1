// Feeds arbitrary lines to the SPI line grammar and bytes to the BCD
// conversions and checks what must hold whatever the input: the grammar
// accepts exactly the lines its pattern matches and sends the fields typed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "core/Bcd.h"
#include "core/SpiLine.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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

// The grammar as a pattern: an address of one or two hex digits that no
// further hex digit follows, then D fields of the same kind and R fields.
const std::regex& Grammar() {
    static const std::regex pattern(
        "^[ \t]*[Aa][0-9A-Fa-f]{1,2}(?![0-9A-Fa-f])[hH]?"
        "([ \t]*([Dd][0-9A-Fa-f]{1,2}(?![0-9A-Fa-f])[hH]?|[Rr]))*[ \t]*$");
    return pattern;
}

void CheckScan(const std::string& line) {
    std::u16string wide;
    for (const char c : line) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    const SpiLineScan scan = ScanSpiLine(wide);

    const bool accepted = !scan.error;
    // (The library's matcher recurses per character: long lines are left out.)
    if (line.size() <= 256) Check(accepted == std::regex_match(line, Grammar()));
    if (!accepted) {
        // Refused whole, with one of the grammar's texts and a column of the line.
        Check(!scan.address && scan.steps.empty() && !scan.stepCounter);
        Check(scan.error->Column() >= 1 && scan.error->Column() <= line.size() + 1);
        const std::string e = scan.error->what();
        Check(e == "Range check error" || e.starts_with("Unexpected character at column ") ||
              e.starts_with("Hex digit expected at column ") || e.starts_with("Too many hex digits at column "));
        return;
    }
    Check(scan.address.has_value() && scan.stepCounter.has_value());

    // Every D and R after the address is one step, in order; each write
    // carries the digits after its letter.
    const std::size_t a = line.find_first_of("Aa");
    std::size_t i = a + 1;
    while (i < line.size() && IsHexDigit(line[i])) ++i;
    std::size_t step = 0;
    std::size_t writes = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == 'R' || c == 'r') {
            Check(step < scan.steps.size() && scan.steps[step++].kind == SpiStep::Kind::ReadRequest);
        } else if (c == 'D' || c == 'd') {
            std::size_t end = i + 1;
            while (end < line.size() && IsHexDigit(line[end])) ++end;
            const auto value = static_cast<std::uint8_t>(std::stoul(line.substr(i + 1, end - i - 1), nullptr, 16));
            Check(step < scan.steps.size() && scan.steps[step].kind == SpiStep::Kind::Write &&
                  scan.steps[step].data == value);
            ++step;
            ++writes;
            i = end - 1;
        }
    }
    Check(step == scan.steps.size());
    const auto left = static_cast<std::int64_t>(line.size()) - static_cast<std::int64_t>(writes);
    Check(*scan.stepCounter == std::max<std::int64_t>(3, left));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0) CheckBcd(data[0]);
    const std::string line(reinterpret_cast<const char*>(data), size);
    CheckScan(line);
    return 0;
}
