#include "core/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Characters of the bytes 0x80..0xFF. 0x98 is undefined in the code page and
// stands for U+0098 here.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// (character, byte) pairs of the upper half, sorted by character, for encoding.
using Pair = std::pair<char16_t, unsigned char>;
const std::array<Pair, 128>& EncodeTable() {
    static const std::array<Pair, 128> table = [] {
        std::array<Pair, 128> t{};
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

[[maybe_unused]] char EncodeOne(char16_t c) {
    if (c < 0x80) return static_cast<char>(c);
    const auto& table = EncodeTable();
    const auto it = std::lower_bound(table.begin(), table.end(), Pair{c, 0});
    if (it != table.end() && it->first == c) return static_cast<char>(it->second);
    return '?';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

#ifdef _WIN32
// One character in the system's ANSI code page, or '?' when it has no single
// byte there (no best-fit substitutes: a look-alike would send another byte).
char EncodeAnsi(char16_t c) {
    const wchar_t wide = static_cast<wchar_t>(c);
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, "?", &usedDefault);
    return n == 1 && !usedDefault ? bytes[0] : '?';
}
#endif

}  // namespace

std::string EncodeCp1251(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // A character outside the basic plane never fits one byte; its two
            // halves are one character and give one '?'.
            if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
            out.push_back('?');
            continue;
        }
#ifdef _WIN32
        out.push_back(c < 0x80 ? static_cast<char>(c) : EncodeAnsi(c));
#else
        out.push_back(EncodeOne(c));
#endif
    }
    return out;
}

char16_t DecodeCp1251(unsigned char byte) {
    if (byte < 0x80) return byte;
#ifdef _WIN32
    const char narrow = static_cast<char>(byte);
    wchar_t wide = 0;
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &narrow, 1, &wide, 1) == 1) {
        return static_cast<char16_t>(wide);
    }
    return byte;  // a lead byte of a multi-byte code page stands for itself
#endif
    return kHighHalf[byte - 0x80];
}
