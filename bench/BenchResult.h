#pragma once
// The lines that scripts/bench.sh gathers into one table at the end of a run.
// Each benchmark prints its own detail first, then one RESULT line per figure:
//   RESULT<TAB>measure<TAB>figure<TAB>target<TAB>verdict
// The verdict is PASS or MISS against the target, or "-" for figures shown
// for comparison only. Nothing here fails a run: a miss is reported, not
// asserted.

#include <string>

namespace bench {

inline constexpr const char* NoTarget = "-";

const char* Verdict(bool met);

void PrintResult(const std::string& measure, const std::string& figure, const std::string& target, const char* verdict);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bench
