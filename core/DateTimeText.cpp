/*
 * Builds a log header's date text; any nonzero millisecond count, even one, appends the time.
 */
#include "core/DateTimeText.h"

std::u16string DateTimeText(std::u16string_view shortDate, std::u16string_view longTime, long long msecsSinceMidnight) {
    std::u16string text(shortDate);
    if (msecsSinceMidnight != 0) {
        text += u' ';
        text += longTime;
    }
    return text;
}
