#pragma once
// Text views of memory: the hex listing (offset, 16 bytes, ASCII) of an
// EEPROM read, and i2c-tools' register grid (16 x 16 with an ASCII column).

#include <cstdint>
#include <string>
#include <vector>

#include "core/MemoryImage.h"

namespace mem {

// One line per 16 bytes: "00000010  48 65 6c ...  |Hello...|"; gaps of an
// image show as blanks. Offsets are 8 hex digits.
std::string HexListing(const MemoryImage& image);

// The grid for registers first..last (bytes[i] is register first + i):
// a header line, then rows "00: " with the bytes, blanks outside the range,
// and the ASCII column ('.' for 0x00 and 0xFF, '?' for other unprintables).
std::string RegisterGrid(std::uint8_t first, std::uint8_t last, const std::vector<std::uint8_t>& bytes);

}  // namespace mem
