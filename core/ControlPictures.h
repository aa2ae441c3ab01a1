#pragma once
// Control characters made visible: a control character or zero byte shows as
// its Unicode control picture (U+2400 + code, U+2421 for 0x7F). The USART
// character view shows received bytes so, and error messages show typed text
// so (a NUL would end the message). A saved log holds the byte itself:
// RestoreControlCharacters maps the pictures back. Plain functions, no Qt.

#include <cstdint>
#include <string>
#include <string_view>

// The control picture of a byte 0x00-0x1F or 0x7F; 0 for any other byte.
constexpr char16_t ControlPicture(std::uint8_t byte) {
    if (byte < 0x20) return static_cast<char16_t>(0x2400 + byte);
    if (byte == 0x7F) return char16_t{0x2421};
    return 0;
}

// UTF-8 text with every control character replaced by its control picture.
inline std::string VisibleControlCharacters(std::string_view utf8) {
    std::string shown;
    shown.reserve(utf8.size());
    for (const char ch : utf8) {
        const char16_t picture = ControlPicture(static_cast<unsigned char>(ch));
        if (picture == 0) {
            shown += ch;
            continue;
        }
        // A picture is a three-byte UTF-8 sequence (U+2400 to U+2421).
        shown += static_cast<char>(0xE0 | (picture >> 12));
        shown += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
        shown += static_cast<char>(0x80 | (picture & 0x3F));
    }
    return shown;
}

std::u16string RestoreControlCharacters(std::u16string_view shown);
