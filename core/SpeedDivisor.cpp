#include "core/SpeedDivisor.h"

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
