#pragma once
// The one record exchanged with the board: ten bytes, carried after report ID 0
// in an 11-byte HID feature report.

#include <cstddef>
#include <cstdint>

struct dataexchange_t {
    std::uint8_t byte[10];

    std::uint8_t& operator[](std::size_t i) { return byte[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return byte[i]; }
};

static_assert(sizeof(dataexchange_t) == 10, "the record is exactly ten bytes");

// The record as a program holds it before its first message: all zero except
// byte 2 = 3. The board sees these bytes in the first message it is sent.
inline constexpr dataexchange_t ExchangeAtLoad{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};
