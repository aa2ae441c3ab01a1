/*
 * Converts between proleptic Gregorian dates and day counts from 1970-01-01, gives a day count's
 * weekday, and packs 0-99 as BCD. All of it is integer arithmetic, with floor division done by
 * hand where values can be negative.
 */
#include "CivilTime.h"

namespace sim {

// The well-known era-based conversion: years are counted from March so the
// leap day falls at the end of each year.
std::int64_t DaysFromCivil(int year, int month, int day) {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Floor division for negative years: y = -1 gives (-400) / 400 = era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked: 1970-01-01 gives y 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080; then 584388
    // + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

int WeekdayFromDays(std::int64_t days) {
    // 1970-01-01 was a Thursday (5 in 1 = Sunday numbering).
    std::int64_t w = (days + 4) % 7;
    // % keeps a negative sign: day -5 gives -1, then 6, so 7 (Saturday).
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

std::uint8_t ToPackedBcd(int value) {
    // Negative values clamp to 0, and larger ones keep only their last two digits: 123 packs as
    // 0x23.
    if (value < 0) value = 0;
    value %= 100;
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

// Each nibble is taken as it is: 0x1A reads as 10 + 10 = 20.
int FromPackedBcd(std::uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

}  // namespace sim
