/*
 * Reads a hex field as a scanf %x conversion does: skip white space, take an optional sign, then
 * consume hex digits up to the first non-digit, keeping only the low byte.
 */
#include "core/HexField.h"

namespace {

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::uint8_t> ScanHexField(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && IsScanSpace(field[i])) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    // Only the low 8 bits are kept, so the value may wrap freely.
    unsigned value = 0;
    bool anyDigit = false;
    for (; i < field.size(); ++i) {
        const int d = HexDigit(field[i]);
        if (d < 0) break;
        value = (value << 4) | static_cast<unsigned>(d);
        anyDigit = true;
    }
    if (!anyDigit) return std::nullopt;
    // Negation is done on unsigned values, so "-1" gives 0xFF and "-100" gives 0x00.
    if (negative) value = 0u - value;
    return static_cast<std::uint8_t>(value & 0xFFu);
}
