/*
 * Checks the two ways a received USART byte is shown. One is as two hex digits. The other is as a
 * single UTF-16 character, where control bytes become visible symbols and bytes above 0x7F map
 * through a fixed character table. The last test walks all 256 byte values and parses each hex
 * form back to the same number.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/UsartReceiveLine.h"

namespace {

// The hex form is always zero-padded to two digits, so 0 gives "00" and 10 gives "0A" rather than
// "A" or "a".
TEST(UsartReceiveLine, HexViewIsTwoUpperCaseDigits) {
    EXPECT_EQ(UsartReceiveLine(10, true), u"0A");
    EXPECT_EQ(UsartReceiveLine(0, true), u"00");
    EXPECT_EQ(UsartReceiveLine(0xFF, true), u"FF");
    EXPECT_EQ(UsartReceiveLine(0x4D, true), u"4D");
}

// Printable ASCII comes back unchanged. Control bytes and 0x7F come back as the symbols listed in
// the cases. High bytes come back as the listed characters, except 0x98, which stays as its own
// code unit.
TEST(UsartReceiveLine, CharacterViewIsOneVisibleCharacter) {
    struct Case {
        unsigned char value;
        char16_t shown;
    };
    const Case cases[] = {
        {0x00, 0x2400}, {0x0A, 0x240A}, {0x0D, 0x240D}, {0x1F, 0x241F}, {0x7F, 0x2421}, {0x20, u' '},   {0x41, u'A'},
        {0x7E, u'~'},   {0xC0, u'А'},   {0xFF, u'я'},   {0x88, u'€'},   {0xB9, u'№'},   {0x98, 0x0098},
    };
    for (const auto& c : cases) {
        // The byte value is attached to any failure, since the loop runs one assertion for many
        // bytes.
        SCOPED_TRACE(static_cast<int>(c.value));
        EXPECT_EQ(UsartReceiveLine(c.value, false), std::u16string(1, c.shown));
    }
}

TEST(UsartReceiveLine, EveryByteGivesOneCharacterOrTwoDigits) {
    // Each byte must give exactly one code unit in character form and exactly two in hex form.
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<unsigned char>(v);
        EXPECT_EQ(UsartReceiveLine(b, false).size(), 1u) << v;
        const std::u16string hex = UsartReceiveLine(b, true);
        ASSERT_EQ(hex.size(), 2u);
        // Narrowing each UTF-16 unit to char is enough here because hex digits are ASCII.
        const std::string ascii{static_cast<char>(hex[0]), static_cast<char>(hex[1])};
        EXPECT_EQ(std::stoi(ascii, nullptr, 16), v);
        // Any lowercase digit would fail this test, even though stoi above would accept it.
        EXPECT_EQ(ascii.find_first_of("abcdef"), std::string::npos);
    }
}

}  // namespace
