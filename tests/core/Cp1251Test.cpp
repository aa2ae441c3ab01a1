#include <gtest/gtest.h>

#include <string>

#include "core/Cp1251.h"

namespace {

// Spot checks from each region of the code page (values as Python's cp1251 codec
// gives them).
struct ByteChar {
    unsigned char byte;
    char16_t ch;
};
constexpr ByteChar kKnown[] = {
    {0x00, u'\0'}, {0x0A, u'\n'}, {0x1F, 0x001F}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, u'Ђ'}, {0x82, u'‚'},
    {0x88, u'€'},  {0x96, u'–'},  {0x99, u'™'},   {0xA0, 0x00A0}, {0xA5, u'Ґ'},   {0xA8, u'Ё'}, {0xB4, u'ґ'},
    {0xB8, u'ё'},  {0xB9, u'№'},  {0xC0, u'А'},   {0xCF, u'П'},   {0xDF, u'Я'},   {0xE0, u'а'}, {0xFF, u'я'},
};

TEST(Cp1251, KnownBytesDecodeAndEncode) {
    for (const auto& k : kKnown) {
        SCOPED_TRACE(static_cast<int>(k.byte));
        EXPECT_EQ(DecodeCp1251(k.byte), k.ch);
        EXPECT_EQ(EncodeCp1251(std::u16string(1, k.ch)), std::string(1, static_cast<char>(k.byte)));
    }
}

TEST(Cp1251, UndefinedByteRoundTrips) {
    EXPECT_EQ(DecodeCp1251(0x98), char16_t{0x0098});
    EXPECT_EQ(EncodeCp1251(u"\u0098"), "\x98");
}

TEST(Cp1251, EveryByteRoundTripsAndCharactersAreDistinct) {
    std::u16string all;
    for (int b = 0; b < 256; ++b) all.push_back(DecodeCp1251(static_cast<unsigned char>(b)));
    const std::string bytes = EncodeCp1251(all);
    ASSERT_EQ(bytes.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(static_cast<unsigned char>(bytes[b]), b) << "byte " << b;
        for (int o = 0; o < b; ++o) EXPECT_NE(all[o], all[b]) << o << " and " << b;
    }
}

TEST(Cp1251, UnrepresentableCharactersBecomeOneQuestionMarkEach) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Hello", "Hello"},
        {u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {u"a\u00E9b", "a?b"},      // é is not in the code page
        {u"\u0081", "?"},          // C1 control other than U+0098
        {u"\u4E2D", "?"},          // CJK
        {u"x\U0001F600y", "x?y"},  // surrogate pair: one character
        {u"\U0001F600\U0001F600", "??"},
        {std::u16string{u'a', char16_t(0xD800), u'b'}, "a?b"},       // lone high surrogate
        {std::u16string{u'a', char16_t(0xDC00), u'b'}, "a?b"},       // lone low surrogate
        {std::u16string{char16_t(0xD800)}, "?"},                     // high surrogate at the end
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "??"},  // reversed pair
        {std::u16string(3, u'\0'), std::string(3, '\0')},
        {u"\uFFFD", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeCp1251(c.in), c.out);
}

}  // namespace
