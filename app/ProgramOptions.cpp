/*
 * Turns the arguments into a ProgramOptions and stops at the first one it cannot use, leaving the
 * reason in error. The program's own options are matched first. Toolkit options from the two
 * tables are copied in order into toolkitArguments, together with the value where one is taken.
 * Anything else is an error: an unknown option if it starts with '-', otherwise an unexpected
 * argument. After the loop, the checks that the simulation options need --simulate run only when
 * neither --help nor --version was given. UsageText and VersionText build the texts printed for
 * those two.
 */
#include "ProgramOptions.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "core/Version.h"

namespace {

// The toolkit's own options that take a value, and those that do not.
constexpr std::array<std::string_view, 11> ToolkitOptionsWithValue = {"-platform",        "-platformpluginpath",
                                                                      "-platformtheme",   "-plugin",
                                                                      "-qwindowgeometry", "-qwindowtitle",
                                                                      "-qwindowicon",     "-style",
                                                                      "-stylesheet",      "-display",
                                                                      "-session"};
constexpr std::array<std::string_view, 4> ToolkitFlags = {"-reverse", "-nograb", "-dograb", "-widgetcount"};

// A linear search; N is deduced from the array, so tables of different sizes share it.
template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

ProgramOptions ParseProgramOptions(const std::vector<std::string>& args) {
    ProgramOptions o;
    // Remembers that a fault was given, so the check after the loop can reject it without
    // --simulate in whichever order the two came.
    bool simFaultGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--simulate") {
            o.simulate = true;
        } else if (a == "--sim-fault" || a.rfind("--sim-fault=", 0) == 0) {
            // Only the separate form needs a next argument; "--sim-fault=" passes an empty name on
            // for AddSimFault to judge.
            if (a == "--sim-fault" && i + 1 >= args.size()) {
                o.error = "option '--sim-fault' needs a fault name";
                return o;
            }
            // The ++i consumes the value so the loop does not read it as an option;
            // "--sim-fault=x" gives "x".
            const std::string fault = a == "--sim-fault" ? args[++i] : a.substr(std::string("--sim-fault=").size());
            // A returned message means the fault was rejected, and it becomes the error as it
            // stands.
            if (const std::optional<std::string> why = sim::AddSimFault(o.simFaults, fault)) {
                o.error = *why;
                return o;
            }
            simFaultGiven = true;
        } else if (a == "--trace" || a.rfind("--trace=", 0) == 0) {
            std::string file;
            if (a == "--trace") {
                if (i + 1 >= args.size()) {
                    o.error = "option '--trace' needs a file name";
                    return o;
                }
                file = args[++i];
            } else {
                file = a.substr(std::string("--trace=").size());
            }
            // Catches both "--trace=" and "--trace" followed by an empty argument.
            if (file.empty()) {
                o.error = "option '--trace' needs a file name";
                return o;
            }
            o.traceFile = file;
        } else if (a == "--sim-eeprom" || a == "--sim-state") {
            // Unlike --trace, these have only the separate form, and an empty next argument is
            // rejected.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                o.error = "option '" + a + "' needs a value";
                return o;
            }
            (a == "--sim-eeprom" ? o.simEeprom : o.simState) = args[++i];
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (Contains(ToolkitOptionsWithValue, a)) {
            if (i + 1 >= args.size()) {
                o.error = "option '" + a + "' needs a value";
                return o;
            }
            o.toolkitArguments.push_back(a);
            o.toolkitArguments.push_back(args[++i]);
        } else if (Contains(ToolkitFlags, a)) {
            o.toolkitArguments.push_back(a);
        } else if (!a.empty() && a[0] == '-') {
            o.error = "unknown option '" + a + "'";
            return o;
        } else {
            o.error = "unexpected argument '" + a + "'";
            return o;
        }
    }
    // Help and version skip the cross-checks, so "--sim-fault x --help" still shows help; errors
    // found in the loop have already returned.
    if (o.help || o.version) return o;
    // Only one error is kept; the fault check wins when both apply.
    if (simFaultGiven && !o.simulate) o.error = "option '--sim-fault' works only with --simulate";
    else if ((!o.simEeprom.empty() || !o.simState.empty()) && !o.simulate)
        o.error = "options '--sim-eeprom' and '--sim-state' go with '--simulate'";
    return o;
}

// The fault names come from SimFaultHelp, inserted in the middle of the option list.
std::string UsageText(const std::string& programName) {
    return "Usage: " + programName +
           " [--simulate [--sim-fault NAME]... [--sim-eeprom PART] [--sim-state FILE]]\n"
           "       [--trace FILE]\n"
           "Drives the USB adapter board that bridges the PC to USART, SPI and I2C.\n"
           "\n"
           "Options:\n"
           "  --simulate     use the simulated board instead of the hardware (demo mode)\n"
           "  --sim-fault NAME\n"
           "                 with --simulate: make the simulated board misbehave;\n"
           "                 repeat it for several faults. NAME is one of\n" +
           sim::SimFaultHelp() +
           "  --sim-eeprom PART  the simulated 24-series EEPROM at 7-bit 0x50 (default 24C256)\n"
           "  --sim-state FILE   keep the simulated board's memories and clock in FILE\n"
           "                 between runs\n"
           "  --trace FILE   append every record written (W) and read (R) to FILE:\n"
           "                 seconds since start, direction, the ten bytes in hex,\n"
           "                 and FAIL when the exchange failed\n"
           "  --help         show this text and exit\n"
           "  --version      show the version and exit\n";
}

// Ends in a newline, so the caller can print it as it is.
std::string VersionText() { return std::string("Velquor ") + VelquorVersion + '\n'; }
