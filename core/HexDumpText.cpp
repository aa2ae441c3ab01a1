/*
 * Formats memory as text. HexListing walks each run of a MemoryImage in 16-byte lines aligned down
 * to a multiple of 16. RegisterGrid lays a register range out in 16-register rows under a fixed
 * header. Both build a lower-case hex column and an ASCII column side by side, with blank cells
 * for addresses outside the data.
 */
#include "core/HexDumpText.h"

#include "core/HexDigits.h"

#include <cstdio>

namespace mem {

std::string HexListing(const MemoryImage& image) {
    std::string out;
    for (const auto& [start, bytes] : image.Runs()) {
        // The first line starts at the 16-byte boundary at or below the run's start: a run from
        // 0x13 gets a line at 0x10 with three blank cells before its data.
        std::uint64_t line = start - start % 16;
        const std::uint64_t end = std::uint64_t{start} + bytes.size();
        for (; line < end; line += 16) {
            char head[16];
            std::snprintf(head, sizeof head, "%08llx ", static_cast<unsigned long long>(line));
            std::string hex = head, ascii;
            for (std::uint64_t a = line; a < line + 16; ++a) {
                // An extra blank before cells 0 and 8 gives the double space after the offset and
                // the gap between the two halves.
                if (a % 8 == 0) hex += ' ';
                if (a < start || a >= end) {
                    hex += "   ";
                    ascii += ' ';
                    continue;
                }
                const std::uint8_t b = bytes[static_cast<std::size_t>(a - start)];
                AppendHexByte(hex, b, HexCase::Lower);
                hex += ' ';
                ascii += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
            }
            out += hex + " |" + ascii + "|\n";
        }
    }
    return out;
}

std::string RegisterGrid(std::uint8_t first, std::uint8_t last, const std::vector<std::uint8_t>& bytes) {
    std::string out = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
    // Rows start at the 16-aligned register at or below first: first = 0x13 gives a first row "10:
    // " with three blank cells.
    for (int row = first & 0xF0; row <= last; row += 16) {
        std::string hex = HexByte(static_cast<std::uint8_t>(row), HexCase::Lower) + ": ", ascii;
        for (int reg = row; reg < row + 16; ++reg) {
            const std::size_t i = static_cast<std::size_t>(reg - first);
            if (reg < first || reg > last || i >= bytes.size()) {
                hex += "   ";
                ascii += ' ';
                continue;
            }
            const std::uint8_t b = bytes[i];
            AppendHexByte(hex, b, HexCase::Lower);
            hex += ' ';
            ascii += (b == 0x00 || b == 0xFF) ? '.' : (b < 0x20 || b >= 0x7F) ? '?' : static_cast<char>(b);
        }
        out += hex + "   " + ascii + "\n";
    }
    return out;
}

}  // namespace mem
