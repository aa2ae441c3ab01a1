#pragma once
// The value the board receives in place of the USART line speed:
// 12000000 / (16 x speed) - 1 in 32-bit signed arithmetic, the quotient
// truncated toward zero. Only its low 8 bits are sent, so slow speeds wrap
// (2918 sends 0, 2919 sends 255) and speeds above 750000 send 255 until
// 16 x speed runs past 32 bits and wraps.

#include <cstdint>

// Raises "Division by zero" when 16 x speed is 0 in 32 bits (speed 0, or a
// multiple of 2^28).
std::int32_t UsartSpeedDivisor(std::int32_t speed);

// The low 8 bits of UsartSpeedDivisor, as sent in byte 2 of the configuration.
std::uint8_t UsartSpeedDivisorByte(std::int32_t speed);
