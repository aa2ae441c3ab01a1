/*
 * Converts text among the UTF-16 of entry fields, code points and UTF-8. EntryCharacters pairs
 * surrogates into code points and replaces a lone surrogate with U+FFFD. Utf8FromCharacters
 * encodes code points, replacing any that UTF-8 cannot hold. DecodeUtf8 goes the other way, but it
 * rejects bad input rather than replacing it: it stops at the first invalid sequence and reports
 * that character's column.
 */
#include "core/EntryText.h"

std::u32string EntryCharacters(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate followed by a low one: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A low surrogate alone, or a high one not followed by a low one.
            out += U'\uFFFD';
        } else {
            out += unit;
        }
    }
    return out;
}

std::string Utf8FromCharacters(std::u32string_view text) {
    std::string out;
    // A lower bound on the size: characters above U+007F take two to four bytes.
    out.reserve(text.size());
    for (char32_t cp : text) {
        // Surrogates and values above U+10FFFF cannot be encoded, so they are written as U+FFFD
        // (EF BF BD).
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

Utf8Decoded DecodeUtf8(std::string_view bytes) {
    Utf8Decoded result;
    result.text.reserve(bytes.size());
    // Counts decoded characters, not bytes, so a multi-byte sequence advances it by one.
    std::size_t column = 1;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t least = 0;  // the smallest code point of this length (no overlong forms)
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            least = 0x10000;
        } else {
            result.invalidColumn = column;
            return result;
        }
        // The sequence is cut off by the end of the text.
        if (i + length > bytes.size()) {
            result.invalidColumn = column;
            return result;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                result.invalidColumn = column;
                return result;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // Catches what the lead byte alone cannot: E0 80 80 (overlong), F4 90 80 80 (above
        // U+10FFFF) and ED A0 80 (a surrogate).
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            result.invalidColumn = column;
            return result;
        }
        if (cp >= 0x10000) {
            // The reverse of EntryCharacters' pairing: 0x1F600 gives D83D DE00.
            result.text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            result.text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            result.text += static_cast<char16_t>(cp);
        }
        i += length;
        ++column;
    }
    return result;
}
