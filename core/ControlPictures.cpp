/*
 * Maps control pictures back to the characters they show.
 */
#include "core/ControlPictures.h"

std::u16string RestoreControlCharacters(std::u16string_view shown) {
    std::u16string text(shown);
    for (auto& ch : text) {
        if (ch >= ControlPicture(0x00) && ch <= ControlPicture(0x1F)) {
            // Subtracting U+2400 leaves the code: U+241B becomes 0x1B.
            ch = static_cast<char16_t>(ch - ControlPicture(0x00));
        } else if (ch == ControlPicture(0x7F)) {
            ch = u'\x7F';
        }
    }
    return text;
}
