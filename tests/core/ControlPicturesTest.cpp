// The mapping of control pictures back to the bytes they stand for.

#include <gtest/gtest.h>

#include <string>

#include "core/ControlPictures.h"

using namespace std::string_literals;

namespace {

TEST(RestoreControlCharacters, PicturesBecomeTheirBytesOtherTextStays) {
    struct Case {
        std::u16string shown;
        std::u16string expected;
    } cases[] = {
        {u"\u2400", u"\0"s},
        {u"\u2401", u"\x01"},
        {u"\u240A", u"\n"},
        {u"\u240D", u"\r"},
        {u"\u241B", u"\x1B"},
        {u"\u241F", u"\x1F"},
        {u"\u2421", u"\x7F"},
        // U+2420 (symbol for space) and the neighbours are not control pictures.
        {u"\u2420", u"\u2420"},
        {u"\u23FF\u2422", u"\u23FF\u2422"},
        {u"A", u"A"},
        {u"\u0416", u"\u0416"},
        {u"", u""},
        {u"x\u2409y", u"x\ty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RestoreControlCharacters(c.shown), c.expected);
    }
}

}  // namespace
