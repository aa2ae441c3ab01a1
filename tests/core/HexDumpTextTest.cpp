// The text views of memory: the hex listing of an image (gaps blank) and the
// register grid of an I2C device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HexDumpText.h"
#include "core/MemoryImage.h"

namespace {

TEST(HexListing, SixteenBytesALineWithGapsBlankAndOffsetsInHex) {
    const auto blanks = [](std::size_t n) { return std::string(n, ' '); };
    mem::MemoryImage image;
    image.Put(0x0E, {'H', 'i', 0x00, 0x7F, 'A', 'B'});
    image.Put(0x1000, {0xFF});
    // Offset, two groups of eight cells ("xx " or three blanks) each after a
    // blank, then the printable characters between bars.
    const std::string expected = "00000000  " + blanks(24) + " " + blanks(18) + "48 69 " + " |" + blanks(14) + "Hi|\n" +
                                 "00000010  00 7f 41 42 " + blanks(12) + " " + blanks(24) + " |..AB" + blanks(12) +
                                 "|\n" + "00001000  ff " + blanks(21) + " " + blanks(24) + " |." + blanks(15) + "|\n";
    EXPECT_EQ(mem::HexListing(image), expected);
    EXPECT_EQ(mem::HexListing(mem::MemoryImage{}), "");
}

TEST(RegisterGrid, RowsOfSixteenWithTheAsciiColumn) {
    const std::string header = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
    std::string blanks14;
    for (int i = 0; i < 14; ++i) blanks14 += "   ";
    const std::string expected = header + "00: " + blanks14 + "41 00    " + std::string(14, ' ') + "A.\n" +
                                 "10: ff 07 " + blanks14 + "   .?" + std::string(14, ' ') + "\n";
    EXPECT_EQ(mem::RegisterGrid(0x0E, 0x11, {0x41, 0x00, 0xFF, 0x07}), expected);

    // Registers past the bytes read stay blank; a whole row of text.
    std::vector<std::uint8_t> text;
    for (char c : std::string("0123456789ABCDEF")) text.push_back(static_cast<std::uint8_t>(c));
    const std::string grid = mem::RegisterGrid(0x20, 0x2F, text);
    EXPECT_EQ(grid, header + "20: 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46    0123456789ABCDEF\n");
    EXPECT_EQ(mem::RegisterGrid(0x00, 0x01, {0x80}),
              header + "00: 80 " + std::string(15 * 3, ' ') + "   ?" + std::string(15, ' ') + "\n");
}

}  // namespace
