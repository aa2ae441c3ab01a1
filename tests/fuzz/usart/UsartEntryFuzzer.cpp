// Fuzzes the USART entry scanner, the integer conversion of the speed field
// and the speed divisor, checking each against a straightforward reference.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "channels/usart/SpeedDivisor.h"
#include "channels/usart/UsartEntry.h"
#include "ui/PlatformError.h"
#include "ui/StrToInt.h"

namespace {

// The broken rule is named on stderr before aborting, so a crash shows which invariant failed.
void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// A pair read with the C library's own "%x" conversion; a failed match sends 0.
std::uint8_t ScanfPair(std::string_view window) {
    // The zeroed three-byte buffer holds at most two characters and stays terminated; a window
    // shorter than two leaves the rest zero.
    char buffer[3] = {0, 0, 0};
    std::memcpy(buffer, window.data(), window.size() < 2 ? window.size() : 2);
    unsigned value = 0;
    // %x skips leading whitespace and stops at the first non-hex character, so " 7" reads as 7 and
    // "zz" fails and sends 0.
    if (std::sscanf(buffer, "%x", &value) != 1) value = 0;
    return static_cast<std::uint8_t>(value & 0xFFu);
}

// The hexadecimal walk with 1-based positions, written literally.
std::vector<std::uint8_t> ReferenceHexWalk(std::string_view entry) {
    std::vector<std::uint8_t> out;
    std::string w(entry);
    auto at = [&](std::size_t pos) { return w[pos - 1]; };
    for (std::size_t p = 1; p <= w.size(); ++p) {
        if (at(p) == ' ') {
            // A blank at position p reads the pair at p-2 and p-1, or from position 1 when p is 1
            // or 2. For "12 34", the blank at 3 sends 12, the blank is erased to leave "1234", and
            // the end sends 34.
            const std::size_t from = p > 2 ? p - 2 : 1;
            out.push_back(ScanfPair(std::string_view(w).substr(from - 1, 2)));
            // After the erase, the loop's ++p passes over the character that moved into p. With
            // two adjacent blanks only the first is seen: "1  2" sends 1 then reads " 2" as 2.
            w.erase(p - 1, 1);
        }
        // Reaching the current length reads the last two characters. A blank that was last is
        // erased first, so p has passed the end and "12 " sends only 12.
        if (p == w.size()) {
            const std::size_t from = w.size() > 2 ? w.size() - 1 : 1;
            out.push_back(ScanfPair(std::string_view(w).substr(from - 1, 2)));
        }
    }
    return out;
}

void CheckEntry(std::string_view entry) {
    const UsartEntryScan scan = ScanUsartEntry(entry);
    // A count outside 0 to 2 fails whatever the entry is.
    Check(scan.timesListed >= 0 && scan.timesListed <= 2, "listed 0..2");
    const bool text = !entry.empty() && (entry[0] == 's' || entry[0] == 'S');
    if (entry.empty()) {
        Check(scan.bytes.empty() && scan.timesListed == 0 && !scan.stepCounter, "empty entry does nothing");
        return;
    }
    if (entry.size() == 1) {
        Check(scan.bytes.size() == 1 && scan.bytes[0] == static_cast<std::uint8_t>(entry[0]),
              "one character sends its code");
        // A lone 's' or 'S' is listed twice but still sends just its own code.
        Check(scan.timesListed == (text ? 2 : 1), "one character listed once, S/s twice");
        Check(scan.stepCounter.has_value() == text, "step counter only for text");
        return;
    }
    Check(scan.timesListed == 1, "longer entry listed once");
    if (text) {
        // Text always starts at position 3, whatever the second character is. "Sx12" sends '1' and
        // '2' with a step counter of 5.
        Check(scan.bytes.size() == entry.size() - 2, "text sends length - 2 bytes");
        Check(std::equal(scan.bytes.begin(), scan.bytes.end(), entry.begin() + 2,
                         [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); }),
              "text sends its characters from position 3");
        Check(scan.stepCounter == static_cast<std::int32_t>(entry.size() + 1), "step counter after text");
        return;
    }
    Check(!scan.stepCounter, "no step counter for hex");
    std::size_t blanks = 0;
    for (char c : entry) blanks += c == ' ';
    // Any non-text entry of two or more characters sends at least one byte, and at most one more
    // than its blank count.
    Check(!scan.bytes.empty() && scan.bytes.size() <= blanks + 1, "hex sends 1..blanks+1 bytes");
    Check(scan.bytes == ReferenceHexWalk(entry), "hex walk matches the reference");
    // Every two-character window of the entry must read the same through the library's pair reader
    // as through sscanf.
    for (std::size_t i = 0; i + 2 <= entry.size(); ++i)
        Check(ReadHexPair(entry.substr(i, 2)) == ScanfPair(entry.substr(i, 2)), "pair reads like %x");
}

// Reference conversion: blanks, sign, "$"/"x"/"0x" or decimal, digits, nothing else.
bool ReferenceStrToInt(const std::string& s, std::int32_t& out) {
    std::size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    bool negative = false;
    // The sign is read before any "$", "x" or "0x" prefix, so "+0x1F" gives 31.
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
        const bool digit = (c >= '0' && c <= '9') ||
                           (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return false;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    // Decimal allows one more on the negative side, so "-2147483648" is accepted. Hex up to
    // 0xFFFFFFFF wraps, so "$80000000" gives the most negative value.
    if (base == 10 && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
    if (base == 16 && value > 0xFFFFFFFFull) return false;
    const auto magnitude = static_cast<std::uint32_t>(value);
    // Negating the magnitude as unsigned keeps 0x80000000 from overflowing a signed negation.
    out = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

void CheckDivisor(std::int32_t speed) {
    // The product wraps as 32-bit, so some non-zero speeds, such as 0x10000000, still hit the
    // division error.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(speed) * 16u);
    try {
        const std::int32_t divisor = UsartSpeedDivisor(speed);
        Check(product != 0, "zero product must raise");
        Check(static_cast<std::int64_t>(divisor) == 12000000LL / product - 1, "divisor value");
        // The byte is only the low eight bits of the divisor, with no range check. Speed 2400
        // gives 12000000 / 38400 - 1 = 311, which sends 55.
        Check(UsartSpeedDivisorByte(speed) == static_cast<std::uint8_t>(divisor & 0xFF), "low 8 bits");
    } catch (const PlatformError& e) {
        Check(product == 0, "only a zero product raises");
        Check(std::string(e.what()) == "Division by zero", "division error text");
    }
}

void CheckConversion(const std::string& text) {
    std::int32_t expected = 0;
    const bool valid = ReferenceStrToInt(text, expected);
    try {
        const std::int32_t value = StrToInt(text);
        Check(valid && value == expected, "conversion matches the reference");
        // Only values the conversion accepts reach the divisor check, after their decimal text
        // converts back to the same value.
        Check(StrToInt(std::to_string(value)) == value, "decimal round trip");
        CheckDivisor(value);
    } catch (const PlatformError& e) {
        Check(!valid, "conversion rejects only invalid text");
        // The text is shown whole, control characters (NUL included) as
        // their pictures, so the C string holds all of it.
        const std::string message = "'" + PlatformError::VisibleControlCharacters(text) + "' is not a valid integer value";
        Check(std::strcmp(e.what(), message.c_str()) == 0, "conversion error text");
    }
}

}  // namespace

// Every input is scanned as an entry, but only inputs of at most 64 bytes are converted. The first
// four bytes, in host byte order, also serve directly as a speed.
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
