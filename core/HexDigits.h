#pragma once
// Hexadecimal digits, read and written in one place: the entry lines, the
// integer conversion, memory files, the trace, the simulated board's state
// file and every byte the programs show in hex use these.

#include <cstdint>
#include <string>

// The value of a hexadecimal digit in either case; -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

enum class HexCase { Upper, Lower };

// Appends a byte as two hex digits ("0A", or "0a" in lower case).
inline void AppendHexByte(std::string& text, std::uint8_t value, HexCase letters = HexCase::Upper) {
    const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    text += digits[value >> 4];
    text += digits[value & 0x0F];
}

// A byte as two hex digits.
inline std::string HexByte(std::uint8_t value, HexCase letters = HexCase::Upper) {
    std::string text;
    AppendHexByte(text, value, letters);
    return text;
}
