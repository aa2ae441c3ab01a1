#include "core/UsartLine.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/Cp1251.h"
#include "core/HexDigits.h"

namespace {

bool StartsText(std::string_view entry) { return !entry.empty() && (entry[0] == 's' || entry[0] == 'S'); }

PlatformError OddGroup(std::size_t column) {
    return PlatformError("Hex group at column " + std::to_string(column) + " has an odd number of digits");
}

PlatformError NotHex(std::size_t column) {
    return PlatformError("Character at column " + std::to_string(column) + " is not a hex digit or a blank");
}

// Hex groups separated by blanks; indices are 0-based, columns 1-based.
void ScanHexGroups(std::string_view entry, UsartLineScan& scan) {
    std::size_t i = 0;
    while (i < entry.size()) {
        if (entry[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t first = i;
        while (i < entry.size() && entry[i] != ' ') {
            if (HexDigitValue(entry[i]) < 0) {
                scan.error = NotHex(i + 1);
                return;
            }
            ++i;
        }
        const std::size_t digits = i - first;
        if (digits == 1) {
            scan.bytes.push_back(static_cast<std::uint8_t>(HexDigitValue(entry[first])));
            continue;
        }
        if (digits % 2 != 0) {
            scan.error = OddGroup(first + 1);
            return;
        }
        for (std::size_t k = first; k < i; k += 2)
            scan.bytes.push_back(static_cast<std::uint8_t>(HexDigitValue(entry[k]) * 16 + HexDigitValue(entry[k + 1])));
    }
}

}  // namespace

UsartLineScan ScanUsartLine(std::u16string_view text) {
    // One code-page byte per character (a surrogate pair is one '?'), so
    // byte positions are the character columns.
    const std::string bytes = EncodeCp1251(text);
    const std::string_view entry = bytes;
    UsartLineScan scan;
    if (StartsText(entry)) {
        // The loop position the text send leaves behind, as it always has.
        const std::size_t after = std::max<std::size_t>(3, entry.size() + 1);
        scan.stepCounter =
            static_cast<std::int32_t>(std::min<std::size_t>(after, std::numeric_limits<std::int32_t>::max()));
    }
    if (entry.size() == 1) {
        scan.bytes.push_back(static_cast<std::uint8_t>(entry[0]));
    } else if (StartsText(entry)) {
        // One blank after the S separates it from the text; anything else
        // there is the text's first character.
        const std::size_t from = entry[1] == ' ' ? 2 : 1;
        for (std::size_t i = from; i < entry.size(); ++i) scan.bytes.push_back(static_cast<std::uint8_t>(entry[i]));
        scan.listed = true;
        return scan;
    } else {
        ScanHexGroups(entry, scan);
        if (scan.error) {
            scan.bytes.clear();
            return scan;
        }
    }
    scan.listed = !scan.bytes.empty();
    return scan;
}
