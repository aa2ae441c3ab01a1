/*
 * Converts single bytes to and from packed BCD and picks the text shown for a received byte.
 */
#include "core/Bcd.h"

#include "core/HexDigits.h"

std::optional<std::uint8_t> FromBcd(std::uint8_t b) {
    const unsigned tens = b >> 4;
    const unsigned ones = b & 15u;
    if (tens > 9 || ones > 9) return std::nullopt;
    return static_cast<std::uint8_t>(tens * 10 + ones);
}

std::uint8_t ToBcd(std::uint8_t b) {
    int s = static_cast<std::int8_t>(b);
    const int ones = s % 10;  // C++ division truncates toward zero: sign of s
    s /= 10;
    const int tens = s % 10;
    const auto onesByte = static_cast<std::uint8_t>(ones);
    const auto tensByte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(tens) << 4);
    // For 200: s is -56, ones is -6 (byte 0xFA) and tens is -5, shifted to 0xB0; the OR keeps the
    // ones byte's high nibble, so the result is 0xFA.
    return static_cast<std::uint8_t>(onesByte | tensByte);
}

std::string ReceivedValueText(std::uint8_t b, bool bcdView) {
    if (!bcdView) return std::to_string(b);
    if (const auto decoded = FromBcd(b)) return std::to_string(*decoded);
    return HexByte(b) + 'h';
}
