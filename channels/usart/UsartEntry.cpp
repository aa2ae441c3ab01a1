/*
 * Carries out the three entry tests described in UsartEntry.h, in that order. The hexadecimal case
 * deletes each blank from a copy of the entry as it goes, so later positions shift left while the
 * walk runs.
 */
#include "UsartEntry.h"

#include <algorithm>
#include <limits>

#include "channels/HexField.h"

namespace {

bool IsTextEntry(std::string_view entry) {
    return !entry.empty() && (entry[0] == 's' || entry[0] == 'S');
}

// The hexadecimal walk. Positions are 0-based here; p - 2 of the 1-based
// description is the same distance back.
void ScanHexPairs(std::string_view entry, std::vector<std::uint8_t>& out) {
    std::string w(entry);
    // Trace of "0A 1B": the blank at p 2 reads "0A" and leaves "0A1B". p then moves to 3, the last
    // character, so the end test reads "1B".
    for (std::size_t p = 0; p < w.size(); ++p) {
        if (w[p] == ' ') {
            const std::size_t start = p >= 2 ? p - 2 : 0;
            out.push_back(ReadHexPair(std::string_view(w).substr(start, 2)));
            w.erase(p, 1);
        }
        if (p + 1 == w.size()) {
            const std::size_t start = w.size() >= 2 ? w.size() - 2 : 0;
            out.push_back(ReadHexPair(std::string_view(w).substr(start)));
        }
    }
}

}  // namespace

std::uint8_t ReadHexPair(std::string_view window) { return ScanHexField(window).value_or(0); }

UsartEntryScan ScanUsartEntry(std::string_view entry) {
    UsartEntryScan scan;
    if (entry.size() == 1) {
        scan.bytes.push_back(static_cast<std::uint8_t>(entry[0]));
        ++scan.timesListed;
    }
    if (entry.size() >= 2 && !IsTextEntry(entry)) {
        ScanHexPairs(entry, scan.bytes);
        ++scan.timesListed;
    }
    if (IsTextEntry(entry)) {
        for (std::size_t i = 2; i < entry.size(); ++i) scan.bytes.push_back(static_cast<std::uint8_t>(entry[i]));
        // For "S ab" (length 4) this gives 5. It is clamped so the cast to int32 cannot overflow.
        const std::size_t after = std::max<std::size_t>(3, entry.size() + 1);
        scan.stepCounter = static_cast<std::int32_t>(
            std::min<std::size_t>(after, std::numeric_limits<std::int32_t>::max()));
        ++scan.timesListed;
    }
    return scan;
}
