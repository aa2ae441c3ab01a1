#pragma once
// Entry lines as the pages' parsers read them. Every parser takes the line as
// UTF-16 text, which is what the window's entry fields hold; velquor-cli and
// other callers decode their UTF-8 text into it first. Columns in messages
// count characters from 1: a surrogate pair is one character.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/PlatformError.h"
#include "core/HexDigits.h"

// The line's characters (code points). A lone surrogate becomes U+FFFD.
std::u32string EntryCharacters(std::u16string_view text);

// Characters to UTF-8, for the texts of error messages.
std::string Utf8FromCharacters(std::u32string_view text);

// UTF-8 text decoded to UTF-16. Overlong forms, surrogates, code points above
// U+10FFFF and cut sequences are invalid: invalidColumn then names the
// character position (from 1) of the first invalid byte and text holds the
// characters before it. invalidColumn is 0 for valid text.
struct Utf8Decoded {
    std::u16string text;
    std::size_t invalidColumn = 0;
};
Utf8Decoded DecodeUtf8(std::string_view bytes);

// What the SPI and I2C line grammars share: their character classes and the
// texts of their refusals, each naming the column (from 1).
namespace entry {

inline bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }
inline bool IsHexDigit(char32_t c) { return HexDigitValue(c) >= 0; }
// The value of a character IsHexDigit accepted.
inline unsigned HexValue(char32_t c) { return static_cast<unsigned>(HexDigitValue(c)); }
// The letter in either case.
inline bool IsLetter(char32_t c, char upper) {
    return c == static_cast<char32_t>(upper) || c == static_cast<char32_t>(upper - 'A' + 'a');
}

inline PlatformError Unexpected(std::size_t column) {
    return PlatformError::AtColumn("Unexpected character at column " + std::to_string(column), column);
}
inline PlatformError HexDigitExpected(std::size_t column) {
    return PlatformError::AtColumn("Hex digit expected at column " + std::to_string(column), column);
}
inline PlatformError TooManyHexDigits(std::size_t column) {
    return PlatformError::AtColumn("Too many hex digits at column " + std::to_string(column), column);
}
inline PlatformError ReadCountOutOfRange(std::size_t column) {
    return PlatformError::AtColumn("Read count at column " + std::to_string(column) + " must be 1 to 255", column);
}
// The line ends where a field must follow (or is empty): the platform's
// range error, pointing past the line's last character.
inline PlatformError EndsEarly(std::size_t column) { return PlatformError::RangeCheck().InColumn(column); }

}  // namespace entry
