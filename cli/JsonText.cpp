#include "cli/JsonText.h"

#include "core/HexDigits.h"

#include <cstdio>

namespace cli {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0. The second byte's
// range depends on the first: that rules out overlong forms (C0, C1, E0 80-9F,
// F0 80-8F), the UTF-16 surrogates (ED A0-BF) and code points past U+10FFFF
// (F4 90-BF, F5-FF).
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    }
    if (n == 0 || i + n > s.size()) return 0;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        char buf[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t n = Utf8Length(text, i)) {
            out.append(text.substr(i, n));
            i += n - 1;
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string JsonError(std::string_view text, int exit, std::string_view extra) {
    return "{\"error\":" + JsonString(text) + ",\"exit\":" + std::to_string(exit) + std::string(extra) + "}\n";
}

std::string RecordHex(const dataexchange_t& record) {
    std::string s;
    for (std::uint8_t b : record.byte) {
        if (!s.empty()) s += ' ';
        AppendHexByte(s, b);
    }
    return s;
}

}  // namespace cli
