#pragma once
// The date-and-time text of a log header: the short date, a blank and the long
// time, or the short date alone when the time of day is exactly midnight.
// Plain function, no Qt; the parts come already formatted in the user's locale.

#include <string>
#include <string_view>

// msecsSinceMidnight: the time of day in milliseconds; 0 leaves the time out.
std::u16string DateTimeText(std::u16string_view shortDate, std::u16string_view longTime, long long msecsSinceMidnight);
