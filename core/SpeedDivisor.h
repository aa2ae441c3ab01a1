#pragma once
// The value the board receives in place of the USART line speed:
// 12000000 / (16 x speed) - 1 in 32-bit signed arithmetic, the quotient
// truncated toward zero. The board takes it as one byte, so only speeds whose
// divisor lies in 0..255 can be configured: UsartMinSpeed to UsartMaxSpeed.

#include <cstdint>
#include <string>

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

// The board's USART runs at 750000 / (divisor + 1) bit/s (its 12 MHz clock
// over 16 x (divisor + 1)), so the truncated divisor leaves most speeds off
// the rate asked for: 115200 runs at 125000.
inline constexpr std::int32_t UsartBoardClock = 750000;
inline constexpr double UsartRateTolerancePercent = 2.0;

struct UsartRate {
    double bitsPerSecond = 0;     // the rate the board really runs at
    double deviationPercent = 0;  // (rate - speed) / speed x 100, signed
    bool withinTolerance = true;  // |deviation| at most 2 %
};

// The board's rate for a speed in UsartMinSpeed..UsartMaxSpeed (others are
// refused as UsartSpeedDivisorByte refuses them).
UsartRate UsartRateFor(std::int32_t speed);

// The warning for a speed whose board rate is more than 2 % away from it,
// e.g. "The board runs at 125000 bit/s, 8.5 % above 115200 bit/s; most
// devices need the two within 2 %."; empty when the two are close enough.
std::string UsartRateWarning(std::int32_t speed);
