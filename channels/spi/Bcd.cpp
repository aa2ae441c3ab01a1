/*
 * Converts single bytes between binary and packed BCD, for the values the bus pages send and show.
 */
#include "channels/spi/Bcd.h"

std::uint8_t FromBcd(std::uint8_t b) {
    return static_cast<std::uint8_t>(((b >> 4) & 7) * 10 + (b & 15));
}

std::uint8_t ToBcd(std::uint8_t b) {
    // For 37, ones is 7 and tens 3, giving 0x37. A negative ones digit casts to a byte with its
    // high nibble all set, so the OR covers the tens nibble.
    int s = static_cast<std::int8_t>(b);
    const int ones = s % 10;  // C++ division truncates toward zero: sign of s
    s /= 10;
    const int tens = s % 10;
    const auto onesByte = static_cast<std::uint8_t>(ones);
    const auto tensByte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(tens) << 4);
    return static_cast<std::uint8_t>(onesByte | tensByte);
}
