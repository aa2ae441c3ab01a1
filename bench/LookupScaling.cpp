/*
 * Judges how the cost of a lookup scales with the number of HID interfaces, and prints each
 * series. MarginalCostRatio compares the cost slope from the first to the middle point with the
 * slope from the middle to the last. EnumerationsConstant checks that platform work per lookup
 * stays fixed. GrowsLinearly needs both. ReportLookupSeries joins the costs, enumerations and
 * foreign counts into one result line.
 */
#include "LookupScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BenchResult.h"

namespace bench {

double MarginalCostRatio(const std::vector<LookupPoint>& points) {
    const LookupPoint& a = points.front();
    // With three points this is index 1; longer series use the point at size/2.
    const LookupPoint& b = points[points.size() / 2];
    const LookupPoint& c = points.back();
    // A cost that hardly moves across the series (a remembered lookup) is
    // flat, whatever the noise between its points.
    if (std::fabs(c.nsPerLookup - a.nsPerLookup) <= 0.1 * a.nsPerLookup) return 1.0;
    // Example: points at 2, 9 and 33 interfaces costing 1000, 1700 and 4100 ns give early 100 and
    // late 100, so the ratio is 1.0.
    const double early = (b.nsPerLookup - a.nsPerLookup) / (b.interfaces - a.interfaces);
    const double late = (c.nsPerLookup - b.nsPerLookup) / (c.interfaces - b.interfaces);
    // A flat cost (nothing per interface) is linear too.
    if (early <= 0) return late <= 0 ? 1.0 : INFINITY;
    return late / early;
}

bool EnumerationsConstant(const std::vector<LookupPoint>& points) {
    for (const LookupPoint& p : points)
        if (std::fabs(p.enumerationsPerLookup - points.front().enumerationsPerLookup) > 0.01) return false;
    return true;
}

bool GrowsLinearly(const std::vector<LookupPoint>& points) {
    return EnumerationsConstant(points) && MarginalCostRatio(points) <= MaxMarginalCostRatio;
}

void PrintLookupHeader() {
    std::printf("%-34s %8s %10s %12s %8s %14s\n", "set-up", "foreign", "HID ifaces", "enums/lookup", "opens",
                "us/lookup");
}

void PrintLookupRow(const std::string& setup, const LookupPoint& p) {
    std::printf("%-34s %8d %10d %12.2f %8.2f %14.3f\n", setup.c_str(), p.foreign, p.interfaces, p.enumerationsPerLookup,
                p.opensPerLookup, p.nsPerLookup / 1000.0);
}

void ReportLookupSeries(const std::string& measure, const std::vector<LookupPoint>& points, bool judged) {
    // Microseconds, or milliseconds when a lookup takes that long.
    double largest = 0;
    for (const LookupPoint& p : points) largest = std::max(largest, p.nsPerLookup);
    // One unit is chosen from the largest cost, so all figures in a series share it.
    const bool inMs = largest >= 1e6;
    std::string costs, enums;
    for (const LookupPoint& p : points) {
        costs += (costs.empty() ? "" : "/") + Format("%.3g", p.nsPerLookup / (inMs ? 1e6 : 1e3));
        enums += (enums.empty() ? "" : "/") + Format("%.3g", p.enumerationsPerLookup);
    }
    std::string foreign;
    for (const LookupPoint& p : points) foreign += (foreign.empty() ? "" : "/") + std::to_string(p.foreign);
    const std::string figure = Format("%s %s @%s foreign, enums %s, growth x%.2f", costs.c_str(), inMs ? "ms" : "us",
                                      foreign.c_str(), enums.c_str(), MarginalCostRatio(points));
    if (judged)
        PrintResult(measure, figure, Format("linear: enums constant, growth <= x%.0f", MaxMarginalCostRatio),
                    Verdict(GrowsLinearly(points)));
    else PrintResult(measure, figure, NoTarget, NoTarget);
}

}  // namespace bench
