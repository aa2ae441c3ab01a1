#pragma once
// The DS1307 register layout of a real-time clock: registers 0-6 hold
// seconds (bit 7 halts the clock), minutes, hours (24-hour, or 12-hour with
// bit 6 set and bit 5 PM), day of week 1-7, date, month and year 00-99, all
// packed BCD. Conversions to and from a calendar time and ISO 8601 text.

#include <array>
#include <cstdint>
#include <string>

namespace mem {

inline constexpr std::uint8_t DefaultClockAddress = 0x68;

struct RtcTime {
    int year = 2000;  // 2000-2099
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 1;      // 1 = Sunday ... 7 = Saturday
    bool halted = false;  // the oscillator is stopped (read only)
    bool operator==(const RtcTime&) const = default;
};

// Raises PlatformError naming the register that holds no valid value.
RtcTime TimeFromRegisters(const std::array<std::uint8_t, 7>& registers);
// 24-hour form, clock running. Raises PlatformError outside 2000-2099.
std::array<std::uint8_t, 7> RegistersFromTime(const RtcTime& t);

// A calendar time with its weekday computed. Raises PlatformError for a
// date or time that does not exist or a year outside 2000-2099.
RtcTime CalendarTime(int year, int month, int day, int hour, int minute, int second);

// "2026-12-13T17:43:13".
std::string IsoText(const RtcTime& t);
// "YYYY-MM-DDTHH:MM:SS" (a blank may stand for the T); the weekday is
// computed. Raises PlatformError naming what is wrong.
RtcTime ParseIsoTime(const std::string& text);
// The host's local time now.
RtcTime HostLocalTime();

}  // namespace mem
