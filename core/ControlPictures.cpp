#include "core/ControlPictures.h"

std::u16string RestoreControlCharacters(std::u16string_view shown) {
    std::u16string text(shown);
    for (auto& ch : text) {
        if (ch >= u'\u2400' && ch <= u'\u241F') {
            ch = static_cast<char16_t>(ch - u'\u2400');
        } else if (ch == u'\u2421') {
            ch = u'\x7F';
        }
    }
    return text;
}
