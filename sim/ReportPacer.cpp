/*
 * Paces reports on a steady clock. Each Wait sleeps to a deadline cut short by the lateness owed
 * from earlier wakes, then adds any new lateness to what is owed, up to MostOwed.
 */
#include "ReportPacer.h"

#include <algorithm>
#include <thread>

namespace sim {

ReportPacer::Clock::time_point ReportPacer::Deadline(Clock::time_point asked, Clock::duration perReport) {
    // Worked: with 3 ms owed and perReport 2 ms, 2 ms is paid, so the deadline is `asked` itself
    // and 1 ms stays owed.
    const Clock::duration paid = std::min(owed_, perReport);
    owed_ -= paid;
    return asked + perReport - paid;
}

void ReportPacer::Woke(Clock::time_point deadline, Clock::time_point woke) {
    if (woke > deadline) owed_ = std::min(owed_ + (woke - deadline), MostOwed);
}

void ReportPacer::Wait(Clock::duration perReport) {
    if (perReport <= Clock::duration::zero()) return;
    const Clock::time_point deadline = Deadline(Clock::now(), perReport);
    std::this_thread::sleep_until(deadline);
    Woke(deadline, Clock::now());
}

}  // namespace sim
