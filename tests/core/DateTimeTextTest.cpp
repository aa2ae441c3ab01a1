// The date-time text of a log file's header.

#include <gtest/gtest.h>

#include <string>

#include "core/DateTimeText.h"

namespace {

TEST(DateTimeText, TimeLeftOutOnlyAtExactlyMidnight) {
    struct Case {
        long long msecs;
        std::u16string expected;
    } cases[] = {
        {0, u"13.12.2026"},
        {1, u"13.12.2026 00:00:00"},
        {999, u"13.12.2026 00:00:00"},
        {1000, u"13.12.2026 00:00:00"},
        {86'399'999, u"13.12.2026 00:00:00"},
    };
    // Only msecs of exactly 0 drops the time; any later moment of the day, even 1 ms, gives date
    // and time.
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeText(u"13.12.2026", u"00:00:00", c.msecs), c.expected) << c.msecs;
    }
    // Date and time are joined with one space, whatever their format.
    EXPECT_EQ(DateTimeText(u"12/13/26", u"8:12:46 AM UTC", 29'566'000), u"12/13/26 8:12:46 AM UTC");
}

}  // namespace
