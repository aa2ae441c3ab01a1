/*
 * Converts text to a 32-bit signed integer by hand. It skips leading spaces, takes a sign and a
 * hex prefix, then accumulates the digits in 64 bits, checking after each one against a limit set
 * by the base and the sign, so overflow is caught before it can wrap. The magnitude is negated in
 * unsigned 32-bit arithmetic and then reinterpreted, so "-2147483648" and hex values above
 * 0x7FFFFFFF come out negative without signed overflow.
 */
#include "core/StrToInt.h"

#include "core/PlatformError.h"
#include "core/HexDigits.h"

namespace {

int DigitValue(char c, int base) {
    const int v = HexDigitValue(static_cast<unsigned char>(c));
    // 'a' has value 10, so it is refused in base 10.
    return v < base ? v : -1;
}

}  // namespace

std::int32_t StrToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty or all-blank text, or a sign or prefix with nothing after it, has no digits.
    if (i >= text.size()) throw PlatformError::InvalidInteger(text);

    // Decimal is limited to the signed range; hexadecimal may use all 32 bits
    // and wraps into the negative range, as the platform's conversion does.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) throw PlatformError::InvalidInteger(text);
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > limit) throw PlatformError::InvalidInteger(text);
    }
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}
