/*
 * Checks the calendar helpers against fixed dates, converting each date to a day count from
 * 1970-01-01, back again, and to a weekday where Sunday is 1, then round-trips packed BCD.
 */
#include <gtest/gtest.h>

#include "sim/CivilTime.h"

namespace {

TEST(CivilTime, DaysAndWeekdaysOfKnownDates) {
    struct Case {
        int y, m, d;
        std::int64_t days;
        int weekday;
    };
    const Case cases[] = {
        {1970, 1, 1, 0, 5},                                // Thursday
        {2000, 2, 29, 11016, 3},                           // Tuesday, leap day of a century leap year
        {2026, 12, 13, 20800, 1},                          // Sunday
        {1969, 12, 31, -1, 4},    {2100, 3, 1, 47541, 2},  // 2100 is not a leap year
    };
    for (const Case& c : cases) {
        // The trace packs the date as yyyymmdd, e.g. 19691231, so a failure names its case.
        SCOPED_TRACE(c.y * 10000 + c.m * 100 + c.d);
        EXPECT_EQ(sim::DaysFromCivil(c.y, c.m, c.d), c.days);
        const sim::CivilDate back = sim::CivilFromDays(c.days);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(sim::WeekdayFromDays(c.days), c.weekday);
    }
    EXPECT_EQ(sim::DaysFromCivil(2027, 2, 29), sim::DaysFromCivil(2027, 3, 1)) << "rolls over";
}

TEST(CivilTime, PackedBcdRoundTrip) {
    for (int v = 0; v < 100; ++v) EXPECT_EQ(sim::FromPackedBcd(sim::ToPackedBcd(v)), v);
    EXPECT_EQ(sim::ToPackedBcd(59), 0x59);
    // Only the last two decimal digits survive: 126 packs as 0x26.
    EXPECT_EQ(sim::ToPackedBcd(126), 0x26);
    // The low nibble is taken at face value: 5 * 10 + 0xA gives 60.
    EXPECT_EQ(sim::FromPackedBcd(0x5A), 60);
}

}  // namespace
