// Feeds arbitrary lines to the SPI entry scanner and bytes to the BCD
// conversions and checks what must hold whatever the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "channels/spi/Bcd.h"
#include "channels/spi/SpiEntryScan.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void CheckBcd(std::uint8_t b) {
    Check(FromBcd(b) <= 85);
    Check(FromBcd(b) == ((b >> 4) & 7) * 10 + (b & 15));
    if (b < 80) Check(FromBcd(ToBcd(b)) == b);
    if (b < 100) Check(ToBcd(b) == (((b / 10) << 4) | (b % 10)));
    if (b >= 100 && b < 128) Check(ToBcd(b) == ToBcd(static_cast<std::uint8_t>(b - 100)));
}

void CheckField(const std::string& field) {
    const auto v = ScanHexField(field);
    if (v) Check(std::any_of(field.begin(), field.end(), IsHexDigit));
}

void CheckScan(const std::string& line) {
    const SpiEntryScan plain = ScanSpiEntry(line, 0);
    const SpiEntryScan bcd = ScanSpiEntry(line, 1);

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

    // The base changes the data bytes only, and only through ToBcd.
    Check(plain.address == bcd.address && plain.stepCounter == bcd.stepCounter);
    Check(plain.error.has_value() == bcd.error.has_value());
    Check(plain.steps.size() == bcd.steps.size());
    std::size_t writes = 0;
    std::size_t reads = 0;
    for (std::size_t i = 0; i < plain.steps.size(); ++i) {
        Check(plain.steps[i].kind == bcd.steps[i].kind);
        if (plain.steps[i].kind == SpiStep::Kind::Write) {
            ++writes;
            Check(plain.steps[i].data == ToBcd(bcd.steps[i].data));
        } else {
            ++reads;
        }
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
