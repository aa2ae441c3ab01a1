/*
 * Narrows wide text to one byte per character.
 */
#include "NarrowText.h"

namespace device {

std::string NarrowText(const wchar_t* wide, std::size_t capacity) {
    std::string out;
    // Ends at the first NUL, after capacity characters, or at NarrowTextLimit output bytes,
    // whichever comes first.
    for (std::size_t i = 0; i < capacity && wide[i] != L'\0' && out.size() < NarrowTextLimit; ++i) {
        const unsigned long code = static_cast<unsigned long>(wide[i]);
        out += code < 0x80 ? static_cast<char>(code) : '?';
    }
    return out;
}

}  // namespace device
