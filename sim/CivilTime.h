#pragma once
// Calendar arithmetic for the simulated clock: proleptic Gregorian dates to
// and from a count of days, without the C library's time-zone handling.

#include <cstdint>

namespace sim {

// Days since 1970-01-01 of the given date (month 1-12, day 1-31; a day past
// the month's end rolls into the next month).
std::int64_t DaysFromCivil(int year, int month, int day);

struct CivilDate {
    int year;
    int month;
    int day;
};
CivilDate CivilFromDays(std::int64_t days);

// 1 = Sunday ... 7 = Saturday.
int WeekdayFromDays(std::int64_t days);

// Packed BCD of 0-99, and back (each nibble read as a decimal digit).
std::uint8_t ToPackedBcd(int value);
int FromPackedBcd(std::uint8_t value);

}  // namespace sim
