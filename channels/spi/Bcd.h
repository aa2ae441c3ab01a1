#pragma once
// One-byte packed-BCD conversions used by the SPI and I2C pages: tens digit in
// the high nibble, ones digit in the low nibble. Pure functions, no state.

#include <cstdint>

// Decodes a packed-BCD byte for display. The tens nibble is masked with 7, so
// bit 7 is ignored (tens digits 8 and 9 read as 0 and 1), and the ones nibble
// is added as it stands, so the result is 0..85.
std::uint8_t FromBcd(std::uint8_t b);

// Encodes a byte as two packed-BCD digits. The byte is taken as a signed 8-bit
// value and its two lowest decimal digits are formed with truncating division;
// a hundreds digit is dropped, and bytes 128..255 give the two's-complement
// nibbles of their negative digits (128 -> 0xF8, 200 -> 0xFA, 255 -> 0xFF).
std::uint8_t ToBcd(std::uint8_t b);
