#pragma once
// One-byte packed-BCD conversions and the text a received SPI or I2C byte is
// shown as: tens digit in the high nibble, ones digit in the low nibble.
// Pure functions, no state.

#include <cstdint>
#include <optional>
#include <string>

// Decodes a packed-BCD byte: both nibbles in full, so 0x80 is 80 and 0x99 is
// 99. A byte with a nibble above 9 is not BCD and gives nothing.
std::optional<std::uint8_t> FromBcd(std::uint8_t b);

// Encodes a byte as two packed-BCD digits. The byte is taken as a signed 8-bit
// value and its two lowest decimal digits are formed with truncating division;
// a hundreds digit is dropped, and bytes 128..255 give the two's-complement
// nibbles of their negative digits (128 -> 0xF8, 200 -> 0xFA, 255 -> 0xFF).
std::uint8_t ToBcd(std::uint8_t b);

// How a received byte is shown. Plain base ("BIN", bcdView false): its value
// in decimal ("37" for 0x25). BCD base: the decoded decimal number ("25"), or,
// for a byte that is not BCD, its two upper-case hex digits followed by 'h'
// ("9Ah"), the entry lines' own hex notation.
std::string ReceivedValueText(std::uint8_t b, bool bcdView);
