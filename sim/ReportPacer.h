#pragma once
// Makes each feature report take a fixed time, as a slow USB device does,
// without drifting: a sleep that wakes late is owed back by the next waits,
// so over a run the reports take their time and no more. The host's own
// work between reports is not forgiven: only the pacer's lateness is.

#include <chrono>

namespace sim {

class ReportPacer {
public:
    using Clock = std::chrono::steady_clock;
    // The most lateness carried over: a host stopped for longer (a debugger,
    // Ctrl+Z) does not get a burst of instant reports afterwards.
    static constexpr Clock::duration MostOwed = std::chrono::milliseconds(100);

    // Waits out one report of perReport from now.
    void Wait(Clock::duration perReport);

    // The two halves of Wait, apart for tests: when a report asked for at
    // `asked` is done, then, once woken at `woke`, what is owed.
    Clock::time_point Deadline(Clock::time_point asked, Clock::duration perReport);
    void Woke(Clock::time_point deadline, Clock::time_point woke);
    Clock::duration Owed() const { return owed_; }

private:
    Clock::duration owed_{0};
};

}  // namespace sim
