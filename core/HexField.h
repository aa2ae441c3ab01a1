#pragma once
// Reading of a short hexadecimal field of an entry line, as a "%x" scan
// conversion does it. Shared by the USART, SPI and I2C entry scanners.

#include <cstdint>
#include <optional>
#include <string_view>

// Leading white space, an optional sign, then hexadecimal digits of either
// case up to the first other character. Returns the low 8 bits of the value
// (a minus sign negates it), or nothing when no digit is read.
std::optional<std::uint8_t> ScanHexField(std::string_view field);
