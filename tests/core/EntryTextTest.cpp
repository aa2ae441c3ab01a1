// Entry text: UTF-8 from a shell or a script decoded to the characters the
// parsers read, and refused at the first byte that is no UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "core/EntryText.h"

namespace {

TEST(EntryText, Utf8DecodesToTheWindowsCharacters) {
    const Utf8Decoded d = DecodeUtf8("S Привет é 😀");
    EXPECT_EQ(d.invalidColumn, 0u);
    EXPECT_EQ(d.text, u"S Привет é 😀");
    // One column per character, a surrogate pair included.
    EXPECT_EQ(EntryCharacters(d.text).size(), 12u);
    EXPECT_EQ(Utf8FromCharacters(EntryCharacters(d.text)), "S Привет é 😀");
}

TEST(EntryText, InvalidUtf8NamesTheColumnOfItsFirstBadByte) {
    const struct {
        std::string bytes;
        std::size_t column;
        std::u16string before;
    } cases[] = {
        {"\x80", 1, u""},              // a continuation byte alone
        {"ab\xC0\xAF", 3, u"ab"},      // an overlong '/'
        {"\xE0\x80\xAF", 1, u""},      // an overlong in three bytes
        {"é\xED\xA0\x80", 2, u"é"},    // a surrogate
        {"\xF4\x90\x80\x80", 1, u""},  // above U+10FFFF
        {"a\xE2\x82", 2, u"a"},        // cut short
        {"я\xE2\x82x", 2, u"я"},       // a sequence broken by an ASCII byte
        {"S \xFF", 3, u"S "},
    };
    for (const auto& c : cases) {
        const Utf8Decoded d = DecodeUtf8(c.bytes);
        EXPECT_EQ(d.invalidColumn, c.column) << c.column;
        EXPECT_EQ(d.text, c.before) << c.column;
    }
}

TEST(EntryText, LoneSurrogatesAreOneReplacementCharacter) {
    const std::u16string text = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(EntryCharacters(text), (std::u32string{U'a', U'\uFFFD', U'b', U'\uFFFD'}));
}

}  // namespace
