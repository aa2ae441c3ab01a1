/*
 * Tests the USART speed arithmetic. The expected divisors match 12000000 / (16 × speed) − 1, with
 * truncating division and the product wrapped to 32 bits, so negative and huge speeds give odd but
 * fixed results and a zero product throws. UsartSpeedDivisorByte accepts a speed only where that
 * divisor fits a byte. UsartRateFor turns the divisor back into the board's real rate and its
 * deviation, and UsartRateWarning gives text once that deviation passes 2 %.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/SpeedDivisor.h"
#include "core/PlatformError.h"

namespace {

TEST(UsartSpeedDivisor, WorkedValues) {
    struct Case {
        std::int32_t speed;
        std::int32_t divisor;
    };
    // Worked values: for 9600, 12000000 / 153600 = 78 after truncation, so the divisor is 77. For
    // 2918 it is 257 − 1 = 256, which does not fit a byte, while 2919 gives 255. For 750001 the
    // quotient is 0, so the divisor is −1.
    const Case cases[] = {
        {1200, 624},
        {2400, 311},
        {4800, 155},
        {9600, 77},
        {19200, 38},
        {38400, 18},
        {57600, 12},
        {1000000, -1},
        {2918, 256},
        {2919, 255},
        {375000, 1},
        {750000, 0},
        {750001, -1},
        {1, 749999},
        {-9600, -79},
        {-1, -750001},
        // 16 x speed wraps in 32 bits: 0x08000000 x 16 = INT_MIN.
        {0x08000000, -1},
        {INT_MAX, 12000000 / -16 - 1},
        {INT_MIN + 1, 12000000 / 16 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(UsartSpeedDivisor(c.speed), c.divisor);
    }
}

TEST(UsartSpeedDivisor, ZeroProductIsDivisionByZero) {
    // 0, and every multiple of 2^28, makes 16 x speed zero in 32 bits.
    for (std::int32_t speed : {0, 0x10000000, 0x20000000, -0x10000000, INT_MIN}) {
        SCOPED_TRACE(speed);
        try {
            UsartSpeedDivisor(speed);
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& e) {
            EXPECT_STREQ(e.what(), "Division by zero");
        }
    }
}

TEST(UsartSpeedDivisorByte, SpeedsInRangeSendTheirDivisor) {
    struct Case {
        std::int32_t speed;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {2919, 255}, {4800, 155}, {9600, 77}, {19200, 38}, {57600, 12}, {375000, 1}, {750000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(UsartSpeedDivisorByte(c.speed), c.byte);
    }
}

TEST(UsartSpeedDivisorByte, SpeedsWhoseDivisorLeavesTheByteAreRefused) {
    // Every refusal gives the same range text, whatever the speed.
    const char* const range = "Speed must be between 2919 and 750000 bit/s";
    for (std::int32_t speed : {2918, 2400, 1200, 1, 0, -9600, 750001, 1000000, 0x10000000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(speed);
        try {
            UsartSpeedDivisorByte(speed);
            ADD_FAILURE() << "accepted";
        } catch (const PlatformError& e) {
            EXPECT_STREQ(e.what(), range);
        }
    }
}

TEST(UsartSpeedDivisorByte, RangeIsExactlyWhereTheDivisorFitsAByte) {
    // Every speed up to past the fast end: accepted exactly when the divisor
    // itself lies in 0..255, and then sent unchanged.
    for (std::int32_t speed = 1; speed <= 800000; ++speed) {
        // Compares the byte check against the raw divisor, so the 2919 and 750000 limits are shown
        // to be exactly where 0..255 begins and ends.
        const std::int32_t divisor = UsartSpeedDivisor(speed);
        const bool fits = divisor >= 0 && divisor <= 255;
        ASSERT_EQ(speed >= UsartMinSpeed && speed <= UsartMaxSpeed, fits) << speed;
        // An accepted speed sends its divisor unchanged, with no rounding or clamping.
        if (fits) ASSERT_EQ(UsartSpeedDivisorByte(speed), divisor) << speed;
    }
}

TEST(UsartRate, TheBoardsRateAndTheWarningPastTwoPercent) {
    // The board runs at 750000 / (divisor + 1) bit/s.
    const std::string tail = " bit/s; most devices need the two within 2 %.";
    const struct {
        std::int32_t speed;
        double rate;
        // This is the warning's opening part only; the shared tail is appended before comparing.
        const char* warning;  // nullptr: within 2 %
    } cases[] = {
        {2919, 2929.6875, nullptr},
        {4800, 750000.0 / 156, nullptr},
        {9600, 750000.0 / 78, nullptr},
        {19200, 750000.0 / 39, nullptr},
        {38400, 750000.0 / 19, "The board runs at 39474 bit/s, 2.8 % above 38400"},
        {57600, 750000.0 / 13, nullptr},
        {115200, 125000, "The board runs at 125000 bit/s, 8.5 % above 115200"},
        {230400, 250000, "The board runs at 250000 bit/s, 8.5 % above 230400"},
        {250000, 250000, nullptr},
        {460800, 750000, "The board runs at 750000 bit/s, 62.8 % above 460800"},
        {500000, 750000, "The board runs at 750000 bit/s, 50.0 % above 500000"},
        {750000, 750000, nullptr},
        // Either side of the limit: 14706 runs 1.999 % fast, 15006 just over
        // 2 % (shown with the decimals it takes to read as more than 2).
        {14706, 15000, nullptr},
        {15005, 750000.0 / 49, "The board runs at 15306 bit/s, 2.01 % above 15005"},
        {15006, 750000.0 / 49, "The board runs at 15306 bit/s, 2.00002 % above 15006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // Worked value: 38400 gives divisor 18, so the board runs at 750000 / 19 = 39473.7 bit/s.
        // That is 2.8 % fast and earns a warning. At 15006 the real 15306.1 bit/s is 2.00002 %
        // fast, and the percentage keeps enough decimals to read as over 2.
        const UsartRate rate = UsartRateFor(c.speed);
        EXPECT_DOUBLE_EQ(rate.bitsPerSecond, c.rate);
        EXPECT_DOUBLE_EQ(rate.deviationPercent, (c.rate - c.speed) * 100 / c.speed);
        EXPECT_EQ(rate.withinTolerance, c.warning == nullptr);
        // A speed within tolerance gives an empty string, not a message.
        EXPECT_EQ(UsartRateWarning(c.speed), c.warning ? c.warning + tail : "");
    }
}

TEST(UsartRate, OnlySpeedsTheBoardTakesHaveARate) {
    // Any speed that UsartSpeedDivisorByte refuses, including 0, has no rate and throws.
    for (std::int32_t speed : {2918, 0, 750001}) {
        SCOPED_TRACE(speed);
        EXPECT_THROW(UsartRateFor(speed), PlatformError);
    }
}

}  // namespace
