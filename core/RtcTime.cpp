/*
 * Converts between the clock's seven packed-BCD registers, a calendar RtcTime, ISO text and the
 * host's local time. TimeFromRegisters masks the control bits off each register and decodes it
 * through FromBcd, which refuses a non-decimal nibble or an out-of-range value; it then checks the
 * day against the month's real length. RegistersFromTime packs the fields back with ToBcd.
 * ParseIsoTime and CalendarTime check a time with Exists and the 2000-2099 range before filling in
 * the weekday with WeekdayOf, so the times they build carry a weekday that matches their date.
 */
#include "core/RtcTime.h"

#include <cstdio>
#include <ctime>

#include "core/HexDigits.h"
#include "core/PlatformError.h"

namespace mem {

namespace {

int FromBcd(std::uint8_t v, int low, int high, const char* what) {
    const int tens = v >> 4;
    const int ones = v & 0x0F;
    const int value = tens * 10 + ones;
    // The nibble checks are needed besides the range: 0x1A has tens 1 and ones 10, giving 20,
    // which is in range but is not BCD.
    if (tens > 9 || ones > 9 || value < low || value > high) {
        throw PlatformError("the clock's " + std::string(what) + " register holds 0x" + HexByte(v) +
                            ", not a valid value");
    }
    return value;
}

// Holds for 0..99 only: 59 gives (5 << 4) | 9 = 0x59.
std::uint8_t ToBcd(int v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); }

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}

// 1 = Sunday (Sakamoto's method).
int WeekdayOf(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, so a leap day falls at the end of
    // the counted year.
    if (m < 3) y -= 1;
    // 2024-01-01: y becomes 2023, and 2023 + 505 - 20 + 5 + 0 + 1 = 2514; 2514 % 7 = 1, plus 1
    // gives 2, Monday.
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7 + 1;
}

// Whether the date and the time of day exist (the year is not looked at).
bool Exists(const RtcTime& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysIn(t.year, t.month) && t.hour >= 0 &&
           t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

}  // namespace

RtcTime TimeFromRegisters(const std::array<std::uint8_t, 7>& r) {
    RtcTime t;
    // Bit 7 of the seconds register is the halt flag, masked off before the seconds are decoded.
    t.halted = (r[0] & 0x80) != 0;
    t.second = FromBcd(r[0] & 0x7F, 0, 59, "seconds");
    t.minute = FromBcd(r[1] & 0x7F, 0, 59, "minutes");
    if (r[2] & 0x40) {
        const int h12 = FromBcd(r[2] & 0x1F, 1, 12, "hours");
        // In 12-hour form 12 stands for 0 before the PM offset: 12 AM gives 0, 12 PM gives 12, 11
        // PM gives 23.
        t.hour = h12 % 12 + ((r[2] & 0x20) ? 12 : 0);
    } else {
        t.hour = FromBcd(r[2] & 0x3F, 0, 23, "hours");
    }
    t.weekday = FromBcd(r[3] & 0x07, 1, 7, "day-of-week");
    t.day = FromBcd(r[4] & 0x3F, 1, 31, "date");
    t.month = FromBcd(r[5] & 0x1F, 1, 12, "month");
    t.year = 2000 + FromBcd(r[6], 0, 99, "year");
    // FromBcd lets any month have 31 days, so 31 April, or 29 February 2023, is refused only here.
    if (t.day > DaysIn(t.year, t.month))
        throw PlatformError("the clock holds " + IsoText(t).substr(0, 10) + ", no such date");
    return t;
}

std::array<std::uint8_t, 7> RegistersFromTime(const RtcTime& t) {
    if (t.year < 2000 || t.year > 2099) throw PlatformError("the clock keeps years 2000 to 2099 only");
    return {ToBcd(t.second), ToBcd(t.minute), ToBcd(t.hour),       ToBcd(t.weekday),
            ToBcd(t.day),    ToBcd(t.month),  ToBcd(t.year - 2000)};
}

std::string IsoText(const RtcTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

RtcTime ParseIsoTime(const std::string& text) {
    RtcTime t;
    char sep = 0;
    int used = 0;
    // %n stores how many characters were consumed and is not counted in the 7, so comparing it
    // with the length refuses trailing text. %c takes any character, which the separator check
    // then limits.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &t.year, &t.month, &t.day, &sep, &t.hour, &t.minute,
                    &t.second, &used) != 7 ||
        static_cast<std::size_t>(used) != text.size() || (sep != 'T' && sep != ' '))
        throw PlatformError("'" + text + "' is not a time of the form YYYY-MM-DDTHH:MM:SS");
    if (!Exists(t)) throw PlatformError("'" + text + "' is not a valid date and time");
    if (t.year < 2000 || t.year > 2099) throw PlatformError("the clock keeps years 2000 to 2099 only");
    t.weekday = WeekdayOf(t.year, t.month, t.day);
    return t;
}

RtcTime CalendarTime(int year, int month, int day, int hour, int minute, int second) {
    RtcTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    if (!Exists(t)) throw PlatformError("no such date and time");
    if (t.year < 2000 || t.year > 2099) throw PlatformError("the clock keeps years 2000 to 2099 only");
    t.weekday = WeekdayOf(t.year, t.month, t.day);
    return t;
}

RtcTime HostLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    RtcTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    // tm_sec may be 60 in a leap second; it is clamped because the seconds register decodes only
    // 0..59.
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    // tm_wday counts Sunday as 0, and the clock counts it as 1.
    t.weekday = tm.tm_wday + 1;
    return t;
}

}  // namespace mem
