#pragma once
// Time per call of a function: the best of a few runs, each long enough to
// swamp the clock's resolution, so a busy machine disturbs the figure less.

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Nanoseconds per call of f(): calls are batched until one run takes at
// least minRunSeconds, then `runs` runs of that many calls; the fastest wins.
template <typename F>
double NsPerCall(F&& f, double minRunSeconds = 0.05, int runs = 5) {
    long calls = 1;
    for (;;) {
        const auto start = Clock::now();
        for (long i = 0; i < calls; ++i) f();
        const double took = SecondsSince(start);
        if (took >= minRunSeconds) break;
        calls = took <= 0 ? calls * 10 : static_cast<long>(calls * (1.2 * minRunSeconds / took)) + 1;
    }
    double best = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        for (long i = 0; i < calls; ++i) f();
        const double ns = SecondsSince(start) * 1e9 / static_cast<double>(calls);
        if (run == 0 || ns < best) best = ns;
    }
    return best;
}

}  // namespace bench
