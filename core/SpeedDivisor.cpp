#include "core/SpeedDivisor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/PlatformError.h"

std::int32_t UsartSpeedDivisor(std::int32_t speed) {
    // 16 x speed wraps like the board's 32-bit arithmetic; doing it unsigned
    // keeps it well defined.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(speed) * 16u);
    if (product == 0) throw PlatformError::DivisionByZero();
    // The dividend is a small positive constant, so no quotient overflows and
    // quotient - 1 stays well inside 32 bits.
    return 12000000 / product - 1;
}

std::uint8_t UsartSpeedDivisorByte(std::int32_t speed) {
    // Checked on the speed itself, so 0 and speeds whose 16-fold product
    // wraps are refused like any other speed out of range.
    if (speed < UsartMinSpeed || speed > UsartMaxSpeed) {
        throw PlatformError("Speed must be between " + std::to_string(UsartMinSpeed) + " and " +
                            std::to_string(UsartMaxSpeed) + " bit/s");
    }
    return static_cast<std::uint8_t>(UsartSpeedDivisor(speed));
}

UsartRate UsartRateFor(std::int32_t speed) {
    const std::int64_t steps = std::int64_t{UsartSpeedDivisorByte(speed)} + 1;
    UsartRate r;
    r.bitsPerSecond = static_cast<double>(UsartBoardClock) / static_cast<double>(steps);
    r.deviationPercent = (r.bitsPerSecond - speed) * 100.0 / speed;
    // Decided exactly: |750000 / steps - speed| <= speed x 2 / 100.
    const std::int64_t off = std::llabs(std::int64_t{UsartBoardClock} - std::int64_t{speed} * steps);
    r.withinTolerance = off * 100 <= static_cast<std::int64_t>(UsartRateTolerancePercent) * speed * steps;
    return r;
}

std::string UsartRateWarning(std::int32_t speed) {
    const UsartRate r = UsartRateFor(speed);
    if (r.withinTolerance) return {};
    const double off = std::fabs(r.deviationPercent);
    // One decimal, or as many more as it takes to show a value past the
    // limit as more than 2 (15006 bit/s is 2.00002 % off, not "2.0 %").
    char deviation[32];
    for (int decimals = 1; decimals <= 6; ++decimals) {
        std::snprintf(deviation, sizeof deviation, "%.*f", decimals, off);
        if (std::strtod(deviation, nullptr) > UsartRateTolerancePercent) break;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "The board runs at %.0f bit/s, %s %% %s %d bit/s; most devices need the two within 2 %%.",
                  r.bitsPerSecond, deviation, r.deviationPercent > 0 ? "above" : "below", static_cast<int>(speed));
    return text;
}
