// Fuzzes the USART entry scanner, the integer conversion of the speed field
// and the speed divisor, checking each against an independent reference.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/SpeedDivisor.h"
#include "core/Cp1251.h"
#include "core/UsartLine.h"
#include "core/PlatformError.h"
#include "core/StrToInt.h"

namespace {

// The broken rule is printed to stderr before the abort, so the crash report names which invariant
// failed.
void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The hex-group rule read independently: the entry split at blanks, each
// piece checked with the C library's isxdigit and converted with strtoul.
struct Reference {
    // Bytes from the groups, in order. On an error this keeps only the groups before the bad one,
    // and it is compared only when error is empty.
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty when accepted
};

// The entry is split at each single blank, so a run of blanks gives empty groups that add nothing.
// For example, "1 ab" gives 01 and AB, while "1F3" stops at column 1 with the odd-digit error.
Reference ReferenceHexGroups(const std::string& entry) {
    Reference ref;
    std::size_t start = 0;
    while (start < entry.size()) {
        std::size_t stop = entry.find(' ', start);
        if (stop == std::string::npos) stop = entry.size();
        const std::string group = entry.substr(start, stop - start);
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (!std::isxdigit(static_cast<unsigned char>(group[k]))) {
                // Columns are 1-based positions in the whole entry: group start plus offset plus
                // one.
                ref.error = "Character at column " + std::to_string(start + k + 1) + " is not a hex digit or a blank";
                return ref;
            }
        }
        // A lone digit is allowed, but any longer group with an odd count, such as three digits,
        // is refused.
        if (group.size() > 1 && group.size() % 2 != 0) {
            ref.error = "Hex group at column " + std::to_string(start + 1) + " has an odd number of digits";
            return ref;
        }
        // A lone digit is a full byte, so "7" sends 07.
        if (group.size() == 1) ref.bytes.push_back(static_cast<std::uint8_t>(std::strtoul(group.c_str(), nullptr, 16)));
        for (std::size_t k = 0; k + 1 < group.size(); k += 2)
            ref.bytes.push_back(static_cast<std::uint8_t>(std::strtoul(group.substr(k, 2).c_str(), nullptr, 16)));
        // A trailing blank sets start to the entry's size and ends the loop without an empty final
        // group.
        start = stop + 1;
    }
    return ref;
}

void CheckEntry(const std::string& entry) {
    // The characters whose code-page bytes are the entry's bytes.
    std::u16string wide;
    // Each byte is decoded as a code-page character, so the scanner sees text whose code-page
    // bytes equal the input.
    for (const char c : entry) wide += DecodeCp1251(static_cast<unsigned char>(c));
    const UsartLineScan scan = ScanUsartLine(wide);
    // The cases are tested in order: empty, one character, S text, then hex. A lone "S" therefore
    // falls under the one-character rule.
    const bool text = !entry.empty() && (entry[0] == 's' || entry[0] == 'S');
    Check(scan.stepCounter.has_value() == text, "step counter only for entries starting with S");
    if (entry.empty()) {
        Check(scan.bytes.empty() && !scan.listed && !scan.error, "empty entry does nothing");
        return;
    }
    if (entry.size() == 1) {
        Check(scan.bytes.size() == 1 && scan.bytes[0] == static_cast<std::uint8_t>(entry[0]),
              "one character sends its code");
        Check(scan.listed && !scan.error, "one character listed once");
        return;
    }
    if (text) {
        // The text starts after the S, skipping one blank only if one follows. "S hi" sends 'h'
        // and 'i' with a step counter of 5, while "Shi" sends the same two bytes.
        const std::size_t from = entry[1] == ' ' ? 2 : 1;
        Check(scan.listed && !scan.error, "text listed once");
        Check(scan.bytes.size() == entry.size() - from, "text sends all but the S and one blank");
        Check(std::equal(scan.bytes.begin(), scan.bytes.end(), entry.begin() + static_cast<std::ptrdiff_t>(from),
                         [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); }),
              "text sends its characters");
        Check(scan.stepCounter == static_cast<std::int32_t>(entry.size() + 1), "step counter after text");
        return;
    }
    const Reference ref = ReferenceHexGroups(entry);
    if (!ref.error.empty()) {
        Check(scan.error && ref.error == scan.error->what(), "refused with the reference's error");
        Check(scan.bytes.empty() && !scan.listed, "a refused entry sends and lists nothing");
        return;
    }
    Check(!scan.error, "accepted as the reference accepts it");
    Check(scan.bytes == ref.bytes, "hex groups match the reference");
    // An accepted entry of blanks only yields no groups with content, so it is not listed.
    Check(scan.listed == !ref.bytes.empty(), "listed when there is something to send");
}

// Reference conversion: blanks, sign, "$"/"x"/"0x" or decimal, digits, nothing else.
bool ReferenceStrToInt(const std::string& s, std::int32_t& out) {
    // Only spaces count as leading blanks, and empty or all-blank text is refused.
    std::size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    bool negative = false;
    // The sign comes before the prefix, so "-$10" gives -16.
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k) {
        const char c = s[k];
        const bool digit = (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return false;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    // The negative decimal limit is one larger, so "-2147483648" is accepted. Hex may reach
    // 0xFFFFFFFF and wraps, so "$FFFFFFFF" gives -1.
    if (base == 10 && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
    if (base == 16 && value > 0xFFFFFFFFull) return false;
    const auto magnitude = static_cast<std::uint32_t>(value);
    // Negating in unsigned arithmetic avoids signed overflow when the magnitude is 0x80000000.
    out = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

void CheckDivisor(std::int32_t speed) {
    // The multiplication wraps like 32-bit arithmetic. For example, speed 0x10000000 times 16
    // wraps to 0, which must raise the division error.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(speed) * 16u);
    try {
        const std::int32_t divisor = UsartSpeedDivisor(speed);
        Check(product != 0, "zero product must raise");
        // For example, speed 9600 gives a product of 153600; 12000000 / 153600 is 78, minus 1
        // gives 77.
        Check(static_cast<std::int64_t>(divisor) == 12000000LL / product - 1, "divisor value");
    } catch (const PlatformError& e) {
        Check(product == 0, "only a zero product raises");
        Check(std::string(e.what()) == "Division by zero", "division error text");
    }
    // The byte sent: the divisor itself, for exactly the speeds whose
    // divisor, computed without any wrap, fits 0..255; any other speed is
    // refused naming the range.
    const std::int64_t wide = 16LL * speed;
    // The 64-bit product cannot wrap, and any non-positive speed gives -1, which never fits. Speed
    // 2919 gives 256 - 1 = 255, which fits; 2918 gives 257 - 1 = 256, which does not; 750000 gives
    // 0.
    const std::int64_t exact = wide > 0 ? 12000000LL / wide - 1 : -1;
    const bool fits = exact >= 0 && exact <= 255;
    try {
        const std::uint8_t byte = UsartSpeedDivisorByte(speed);
        Check(fits && byte == exact, "an accepted speed sends its divisor");
    } catch (const PlatformError& e) {
        Check(!fits, "only speeds whose divisor leaves the byte are refused");
        Check(std::string(e.what()) == "Speed must be between 2919 and 750000 bit/s", "range error text");
    }
}

void CheckConversion(const std::string& text) {
    std::int32_t expected = 0;
    const bool valid = ReferenceStrToInt(text, expected);
    try {
        const std::int32_t value = StrToInt(text);
        Check(valid && value == expected, "conversion matches the reference");
        // Converting the decimal text of an accepted value must give that value back, and only
        // accepted values reach the divisor check.
        Check(StrToInt(std::to_string(value)) == value, "decimal round trip");
        CheckDivisor(value);
    } catch (const PlatformError& e) {
        Check(!valid, "conversion rejects only invalid text");
        // The text is shown whole, control characters (NUL included) as
        // their pictures, so the C string holds all of it.
        const std::string message = "'" + VisibleControlCharacters(text) + "' is not a valid integer value";
        Check(std::strcmp(e.what(), message.c_str()) == 0, "conversion error text");
    }
}

}  // namespace

// Every input is scanned as an entry, but only inputs of at most 64 bytes are converted. The first
// four bytes also serve as a raw speed in host byte order, which reaches values the text
// conversion would refuse.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckEntry(input);
    if (size <= 64) CheckConversion(input);
    if (size >= 4) {
        std::uint32_t raw = 0;
        std::memcpy(&raw, data, 4);
        CheckDivisor(static_cast<std::int32_t>(raw));
    }
    return 0;
}
