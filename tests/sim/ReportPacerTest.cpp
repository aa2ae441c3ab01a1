// Report pacing on made-up times: a late wake-up is paid back by the next
// reports, the host's own time between reports is not, and what is carried
// over has a ceiling.
#include <gtest/gtest.h>

#include "sim/ReportPacer.h"

namespace {

using sim::ReportPacer;
using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(ReportPacer, LatenessIsPaidBackAndHostTimeIsNot) {
    ReportPacer pacer;
    const ReportPacer::Clock::time_point t0{milliseconds(1000)};
    // First report: 1 ms; the sleep wakes 300 us late.
    auto deadline = pacer.Deadline(t0, milliseconds(1));
    EXPECT_EQ(deadline, t0 + milliseconds(1));
    pacer.Woke(deadline, deadline + microseconds(300));
    // The next one, asked for 50 us after that wake-up, ends 1 ms after the
    // first one's deadline plus the host's 50 us: the lateness is gone.
    const auto asked = deadline + microseconds(350);
    deadline = pacer.Deadline(asked, milliseconds(1));
    EXPECT_EQ(deadline, t0 + milliseconds(2) + microseconds(50));
    pacer.Woke(deadline, deadline);
    EXPECT_EQ(pacer.Owed(), ReportPacer::Clock::duration::zero());

    // Lateness longer than a report is paid back over several.
    pacer.Woke(deadline, deadline + microseconds(2500));
    EXPECT_EQ(pacer.Deadline(deadline, milliseconds(1)), deadline);
    EXPECT_EQ(pacer.Deadline(deadline, milliseconds(1)), deadline);
    EXPECT_EQ(pacer.Deadline(deadline, milliseconds(1)), deadline + microseconds(500));

    // A long stop of the host is not paid back beyond the ceiling.
    pacer.Woke(deadline, deadline + std::chrono::seconds(5));
    EXPECT_EQ(pacer.Owed(), ReportPacer::MostOwed);
}

}  // namespace
