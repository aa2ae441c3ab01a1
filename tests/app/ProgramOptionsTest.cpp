// The command line: the program's own options, the toolkit's options passed
// through, and everything else refused with a message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramOptions.h"

namespace {

// The result one command line must parse to; toolkit lists the arguments passed through to the
// toolkit, in the order given.
struct OptionCase {
    std::vector<std::string> args;
    bool simulate;
    std::string traceFile;
    bool help;
    bool version;
    std::vector<std::string> toolkit;
};

// Every case must parse with an empty error and each field exactly as listed. "--trace" takes the
// next argument as its file even when it starts with "--", so "--trace --simulate" leaves simulate
// false. A toolkit option such as "-platform" carries its value with it, and the program's own
// options around it are still read.
TEST(ProgramOptions, UnderstoodCommandLines) {
    const OptionCase cases[] = {
        {{}, false, "", false, false, {}},
        {{"--simulate"}, true, "", false, false, {}},
        {{"--trace", "out.txt"}, false, "out.txt", false, false, {}},
        {{"--trace=out.txt"}, false, "out.txt", false, false, {}},
        {{"--simulate", "--trace", "/tmp/a b.log"}, true, "/tmp/a b.log", false, false, {}},
        {{"--trace", "--simulate"}, false, "--simulate", false, false, {}},  // the value is taken as it stands
        {{"--help"}, false, "", true, false, {}},
        {{"-h"}, false, "", true, false, {}},
        {{"--version"}, false, "", false, true, {}},
        {{"-platform", "offscreen", "--simulate"}, true, "", false, false, {"-platform", "offscreen"}},
        {{"-reverse", "-style", "fusion"}, false, "", false, false, {"-reverse", "-style", "fusion"}},
    };
    for (const OptionCase& c : cases) {
        const ProgramOptions o = ParseProgramOptions(c.args);
        // The trace names only the first argument, and two cases start with "--simulate", so a
        // failure there may need the other fields to tell which case it was.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.simulate, c.simulate);
        EXPECT_EQ(o.traceFile, c.traceFile);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
        EXPECT_EQ(o.toolkitArguments, c.toolkit);
    }
}

// Each message is compared whole, so any change to its wording must change these texts too. The
// fault messages list the accepted fault names, which UsageNamesEveryOption also checks against
// the usage.
TEST(ProgramOptions, RefusedCommandLinesSayWhy) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--simulate", "-x"}, "unknown option '-x'"},
        {{"--Simulate"}, "unknown option '--Simulate'"},
        {{"--trace"}, "option '--trace' needs a file name"},
        {{"--trace="}, "option '--trace' needs a file name"},
        {{"file.txt"}, "unexpected argument 'file.txt'"},
        {{"-platform"}, "option '-platform' needs a value"},
        {{"--sim-fault", "reads-fail"}, "option '--sim-fault' works only with --simulate"},
        {{"--simulate", "--sim-fault"}, "option '--sim-fault' needs a fault name"},
        {{"--simulate", "--sim-fault", "unplug=1"},
         "simulated fault 'unplug' needs two times in seconds above 0, as in unplug=5,2 or unplug=0.5,0.03"},
        {{"--simulate", "--sim-fault=bogus"},
         "unknown simulated fault 'bogus' (reads-fail, foreign, foreign-only, delay=N, unplug=N,M)"},
    };
    // The first argument labels a failure; every case here has at least one argument.
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(ParseProgramOptions(args).error, message) << args.front();
    }
}

// Faults accumulate over repeated --sim-fault options, and one may come before --simulate, so the
// check for --simulate covers the whole line. "delay=7" gives a reportDelay whose count() is 7.
// boardAbsent stays false because no unplug fault was named.
TEST(ProgramOptions, SimulatedFaultsAddUp) {
    const ProgramOptions o = ParseProgramOptions(
        {"--sim-fault", "reads-fail", "--simulate", "--sim-fault=delay=7", "--sim-fault", "foreign"});
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(o.simFaults.readsFail);
    EXPECT_TRUE(o.simFaults.foreign);
    EXPECT_FALSE(o.simFaults.boardAbsent);
    EXPECT_EQ(o.simFaults.reportDelay.count(), 7);
}

// --sim-eeprom and --sim-state are accepted only together with --simulate. Without it, a single
// one of them still gets the message that names both.
TEST(ProgramOptions, SimulatedBoardOptionsNeedSimulate) {
    const ProgramOptions o = ParseProgramOptions({"--simulate", "--sim-eeprom", "24C16", "--sim-state", "s.txt"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.simEeprom, "24C16");
    EXPECT_EQ(o.simState, "s.txt");
    EXPECT_EQ(ParseProgramOptions({"--sim-state", "s.txt"}).error,
              "options '--sim-eeprom' and '--sim-state' go with '--simulate'");
    EXPECT_EQ(ParseProgramOptions({"--simulate", "--sim-eeprom"}).error, "option '--sim-eeprom' needs a value");
}

// Only checks that each text appears somewhere in the usage, not its order or layout; the version
// text is compared whole.
TEST(ProgramOptions, UsageNamesEveryOption) {
    const std::string usage = UsageText("velquor");
    for (const char* option : {"--simulate", "--sim-fault NAME", "reads-fail", "foreign-only", "delay=N", "unplug=N,M",
                               "--sim-eeprom PART", "--sim-state FILE", "--trace FILE", "--help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(VersionText(), "Velquor 1.0\n");
}

}  // namespace
