#pragma once
// The value the board receives in place of the USART line speed:
// 12000000 / (16 x speed) - 1 in 32-bit signed arithmetic, the quotient
// truncated toward zero. The board takes it as one byte, so only speeds whose
// divisor lies in 0..255 can be configured: UsartMinSpeed to UsartMaxSpeed.

#include <cstdint>

// Slowest and fastest speeds (bit/s) whose divisor fits the byte: 2919 gives
// 255, 2918 would give 256; 750000 gives 0, 750001 would give -1.
inline constexpr std::int32_t UsartMinSpeed = 2919;
inline constexpr std::int32_t UsartMaxSpeed = 750000;

// The divisor as computed, any value. Raises "Division by zero" when
// 16 x speed is 0 in 32 bits (speed 0, or a multiple of 2^28).
std::int32_t UsartSpeedDivisor(std::int32_t speed);

// The divisor byte sent in the configuration. A speed outside
// UsartMinSpeed..UsartMaxSpeed is refused with an error that gives the range.
std::uint8_t UsartSpeedDivisorByte(std::int32_t speed);
