#pragma once
// FindDevice cost against the number of HID interfaces present: a table of
// measured points, and the check that the cost grows linearly.
//
// Linear growth means two things here: the platform work per lookup
// (enumerations) does not depend on the number of interfaces, and the cost
// of each added interface does not grow with the count. The second is judged
// by the marginal cost per interface between the two larger counts against
// that between the two smaller ones: 1 for a strictly linear cost, up to
// about 1.8 when the platform keeps its interfaces in sorted maps (n log n,
// as the simulated one does), about 4 and more for the literal walk that
// enumerates once per index past the list (quadratic). A limit of 3 keeps
// the two apart with room for a noisy machine.

#include <string>
#include <vector>

namespace bench {

struct LookupPoint {
    int foreign = 0;     // foreign interfaces
    int interfaces = 0;  // all HID interfaces (foreign plus the board when present)
    double nsPerLookup = 0;
    double enumerationsPerLookup = 0;
    double opensPerLookup = 0;
};

inline constexpr double MaxMarginalCostRatio = 3.0;

// Points in increasing order of interfaces; at least three.
double MarginalCostRatio(const std::vector<LookupPoint>& points);
bool EnumerationsConstant(const std::vector<LookupPoint>& points);
bool GrowsLinearly(const std::vector<LookupPoint>& points);

void PrintLookupHeader();
void PrintLookupRow(const std::string& setup, const LookupPoint& point);
// One RESULT line for a series: the costs, the enumerations and the verdict.
// judged: false prints the figures for comparison only.
void ReportLookupSeries(const std::string& measure, const std::vector<LookupPoint>& points, bool judged = true);

}  // namespace bench
