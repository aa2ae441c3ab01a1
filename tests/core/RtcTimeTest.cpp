// The clock's register layout: packed BCD both ways, the 12-hour form and
// the halt bit when reading, refusals naming the register, and ISO text.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/PlatformError.h"
#include "core/RtcTime.h"

namespace {

using mem::RtcTime;
using Registers = std::array<std::uint8_t, 7>;

// The register order is seconds, minutes, hours, weekday, day, month, two-digit year, each in
// packed BCD: 17:43:13 on 2026-12-13 gives 0x13, 0x43, 0x17, then 0x13 for the day and 0x26 for
// the year.
TEST(RtcTime, RegistersAreThePackedBcdOfTheTimeAndReadBackToIt) {
    const struct {
        RtcTime time;
        Registers registers;
    } cases[] = {
        {{2026, 12, 13, 17, 43, 13, 1}, {0x13, 0x43, 0x17, 0x01, 0x13, 0x12, 0x26}},
        {{2000, 1, 1, 0, 0, 0, 7}, {0x00, 0x00, 0x00, 0x07, 0x01, 0x01, 0x00}},
        {{2099, 12, 31, 23, 59, 59, 5}, {0x59, 0x59, 0x23, 0x05, 0x31, 0x12, 0x99}},
        {{2024, 2, 29, 9, 5, 7, 5}, {0x07, 0x05, 0x09, 0x05, 0x29, 0x02, 0x24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(mem::IsoText(c.time));
        EXPECT_EQ(mem::RegistersFromTime(c.time), c.registers);
        EXPECT_EQ(mem::TimeFromRegisters(c.registers), c.time);
    }
}

// In the hours register, 0x40 marks the 12-hour form, 0x20 marks PM, and the low five bits are the
// BCD hour. So 0x65 is 5 PM, which is 17, and 0x52 is 12 AM, which is 0.
TEST(RtcTime, TwelveHourFormAndHaltBitAreRead) {
    const struct {
        std::uint8_t hours;
        int hour;
    } cases[] = {
        {0x52, 0},   // 12 AM
        {0x41, 1},   // 1 AM
        {0x51, 11},  // 11 AM
        {0x72, 12},  // 12 PM
        {0x65, 17},  // 5 PM
        {0x71, 23},  // 11 PM
    };
    for (const auto& c : cases) {
        const RtcTime t = mem::TimeFromRegisters({0x00, 0x00, c.hours, 0x01, 0x01, 0x01, 0x26});
        EXPECT_EQ(t.hour, c.hour) << std::hex << int{c.hours};
    }
    // Bit 0x80 of the seconds register is reported as halted and is masked off, so the seconds
    // still read 30.
    const RtcTime halted = mem::TimeFromRegisters({0x80 | 0x30, 0x00, 0x00, 0x01, 0x01, 0x01, 0x26});
    EXPECT_TRUE(halted.halted);
    EXPECT_EQ(halted.second, 30);
}

TEST(RtcTime, InvalidRegistersAndYearsAreRefused) {
    const struct {
        Registers registers;
        std::string message;
    } cases[] = {
        {{0x5A, 0x00, 0x00, 0x01, 0x01, 0x01, 0x26}, "the clock's seconds register holds 0x5A, not a valid value"},
        {{0x00, 0x60, 0x00, 0x01, 0x01, 0x01, 0x26}, "the clock's minutes register holds 0x60, not a valid value"},
        {{0x00, 0x00, 0x24, 0x01, 0x01, 0x01, 0x26}, "the clock's hours register holds 0x24, not a valid value"},
        {{0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x26}, "the clock's day-of-week register holds 0x00, not a valid value"},
        {{0x00, 0x00, 0x00, 0x01, 0x01, 0x13, 0x26}, "the clock's month register holds 0x13, not a valid value"},
        {{0x00, 0x00, 0x00, 0x01, 0x30, 0x02, 0x26}, "the clock holds 2026-02-30, no such date"},
    };
    for (const auto& c : cases) {
        try {
            mem::TimeFromRegisters(c.registers);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const PlatformError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Only 2000..2099 fit the two-digit year register, so years on either side throw.
    EXPECT_THROW(mem::RegistersFromTime({1999, 12, 31, 0, 0, 0, 6}), PlatformError);
    EXPECT_THROW(mem::RegistersFromTime({2100, 1, 1, 0, 0, 0, 6}), PlatformError);
}

TEST(RtcTime, IsoTextBothWaysWithTheWeekdayComputed) {
    const RtcTime t = mem::ParseIsoTime("2026-12-13T17:43:13");
    // The weekday is not part of the text; it is computed from the date. Either 'T' or a single
    // space may separate the date from the time.
    EXPECT_EQ(t, (RtcTime{2026, 12, 13, 17, 43, 13, 1}));
    EXPECT_EQ(mem::IsoText(t), "2026-12-13T17:43:13");
    EXPECT_EQ(mem::ParseIsoTime("2000-01-01 00:00:00").weekday, 7);  // a Saturday
    EXPECT_EQ(mem::ParseIsoTime("2024-02-29T12:00:00").weekday, 5);  // a Thursday

    for (const std::string bad :
         {"2026-12-13", "2026-12-13T17:43", "2026-12-13X17:43:13", "2026-12-13T17:43:13Z", "2026-13-01T00:00:00",
          "2026-02-29T00:00:00", "2026-12-13T24:00:00", "1999-12-31T23:59:59", "2100-01-01T00:00:00", ""}) {
        // Refused: missing seconds or time, another separator, a zone suffix, month 13, February
        // 29 in 2026, hour 24, years outside 2000..2099, and empty text.
        EXPECT_THROW(mem::ParseIsoTime(bad), PlatformError) << bad;
    }
}

}  // namespace
