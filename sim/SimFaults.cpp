/*
 * Parses one simulated-fault option, either a bare name or "name=value", into a SimFaults record
 * and returns an error message or nothing. Each call sets only its own fields, so several options
 * build up on the same record. Values are plain decimal digits: whole milliseconds for delay, and
 * seconds with up to six decimals for unplug. SimFaultHelp gives the fixed text that describes
 * each option.
 */
#include "SimFaults.h"

#include <cstdint>

namespace sim {

namespace {

constexpr long MaxDelayMs = 10000;
// A day, in microseconds: longer periods are surely a typing mistake.
constexpr std::int64_t MaxSeconds = 86400;

// Whole decimal digits only, within the limit.
std::optional<long> WholeNumber(std::string_view s, long limit) {
    // The six-digit cap keeps the value well within long before the limit check; an empty string
    // is rejected.
    if (s.empty() || s.size() > 6) return std::nullopt;
    long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

// Seconds with up to six decimals ("5", "0.5", "2.250"), above zero.
std::optional<std::chrono::microseconds> Seconds(std::string_view s) {
    const std::size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    // "5." and "." are rejected, while ".5" is accepted as 0.5 s.
    if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
    if (fraction.size() > 6) return std::nullopt;
    std::int64_t micros = 0;
    if (!whole.empty()) {
        const std::optional<long> w = WholeNumber(whole, MaxSeconds);
        if (!w) return std::nullopt;
        micros = static_cast<std::int64_t>(*w) * 1000000;
    } else if (fraction.empty()) {
        return std::nullopt;
    }
    // The first decimal is worth 100000 µs, so "2.250" gives 2000000 + 200000 + 50000 = 2250000.
    std::int64_t scale = 100000;
    for (char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        micros += (c - '0') * scale;
        scale /= 10;
    }
    // Rejects zero ("0", "0.000") and any total over a day, such as "86400.5".
    if (micros <= 0 || micros > MaxSeconds * 1000000) return std::nullopt;
    return std::chrono::microseconds(micros);
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

std::optional<std::string> AddSimFault(SimFaults& faults, std::string_view text) {
    // Without '=' the whole text is the name; "delay=" has an empty value and fails WholeNumber.
    const std::size_t eq = text.find('=');
    const std::string_view name = text.substr(0, eq);
    const bool hasValue = eq != std::string_view::npos;
    const std::string_view value = hasValue ? text.substr(eq + 1) : std::string_view{};

    if (name == "reads-fail" || name == "foreign" || name == "foreign-only") {
        if (hasValue) return "simulated fault " + Quoted(name) + " takes no value";
        if (name == "reads-fail") faults.readsFail = true;
        if (name == "foreign") faults.foreign = true;
        // Sets both the foreign flag and the board-absent flag.
        if (name == "foreign-only") faults.foreign = faults.boardAbsent = true;
        return std::nullopt;
    }
    if (name == "delay") {
        const std::optional<long> ms = hasValue ? WholeNumber(value, MaxDelayMs) : std::nullopt;
        if (!ms) return "simulated fault 'delay' needs whole milliseconds from 0 to 10000, as in delay=20";
        faults.reportDelay = std::chrono::milliseconds(*ms);
        return std::nullopt;
    }
    if (name == "unplug") {
        // Splits at the first comma, so "5,2" means 5 s then 2 s away; "5,2,1" fails because "2,1"
        // holds a non-digit.
        const std::size_t comma = value.find(',');
        std::optional<std::chrono::microseconds> after, away;
        if (hasValue && comma != std::string_view::npos) {
            after = Seconds(value.substr(0, comma));
            away = Seconds(value.substr(comma + 1));
        }
        if (!after || !away)
            return "simulated fault 'unplug' needs two times in seconds above 0, as in unplug=5,2 or unplug=0.5,0.03";
        faults.unplugAfter = *after;
        faults.unplugFor = *away;
        return std::nullopt;
    }
    // Quotes the whole text, value included, so the message shows exactly what was given.
    return "unknown simulated fault " + Quoted(text) + " (reads-fail, foreign, foreign-only, delay=N, unplug=N,M)";
}

std::string SimFaultHelp() {
    return "                   reads-fail    every read from the board fails\n"
           "                   foreign       a device with the board's IDs but other\n"
           "                                 strings is attached besides the board\n"
           "                   foreign-only  that device is attached, the board is not\n"
           "                   delay=N       every report to or from the board takes N ms\n"
           "                   unplug=N,M    the board unplugs N s after start and comes\n"
           "                                 back M s later, over and over\n";
}

}  // namespace sim
