#pragma once
// What every program that talks to the board sets up first and undoes at the
// end, in one place for the window, velquor-cli and the Python package: the
// platform (native, or the simulated demo board with its faults, its EEPROM
// part and its saved state) and the exchange trace with its failure
// reporting.
//
// The simulated board's faults take the same names everywhere (listed in
// sim/SimFaults.h): `--sim-fault unplug=0.5,0.03` in the programs is
// `faults=["unplug=0.5,0.03"]` in Python.

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Record.h"
#include "device/HIDLibrary.h"
#include "device/HidPlatform.h"
#include "device/TraceWriter.h"
#include "sim/SimFaults.h"
#include "sim/SimPlatform.h"
#include "sim/SimStateLock.h"

namespace session {

// A start that cannot go on: a fault name refused, the demo board's state
// file or EEPROM part refused, the trace file not opened. The programs print
// it after their name and exit with their usage code; Python raises it.
class StartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The faults named, as --sim-fault takes them one at a time; StartError
// with the reason for the first that is refused ("unknown fault 'x' ...").
sim::SimFaults FaultsFromNames(const std::vector<std::string>& names);

// A file name given as UTF-8 (velquor-cli's arguments, Python's text), for
// opening on any system: Windows opens files by their UTF-16 names.
std::filesystem::path PathFromUtf8(std::string_view name);

struct StartOptions {
    bool simulate = false;
    sim::SimFaults faults;  // with simulate only
    std::string simEeprom;  // the demo board's 24-series part; empty: the default
    std::string simState;   // a file keeping the demo board's memories between runs
    std::string traceFile;  // UTF-8; empty: no trace
};

class StartUp {
public:
    // Messages met after the start (a trace write that failed, a state file
    // not written), for the program to print after its name.
    using Report = std::function<void(const std::string& message)>;

    // Opens the platform: given when there is one (tests), else the
    // simulated demo board when options ask for it, else the native one
    // (opened when Platform() is first asked for it). StartError when the
    // demo board's set-up is refused, or when another program works on the
    // same state file (sim/SimStateLock.h): one program at a time, so
    // neither writes over the other's changes.
    StartUp(const StartOptions& options, Report report, std::shared_ptr<device::HidPlatform> given = nullptr);
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    std::shared_ptr<device::HidPlatform> Platform();
    // The demo board's set-up when simulated (tests unplug it); empty otherwise.
    const sim::DemoSetup& Demo() const { return demo_; }

    // Attaches the trace to lib: every exchange appended to the trace file,
    // timed from start. StartError ("cannot open trace file 'x': reason")
    // when it cannot be opened. A write that fails later stops the tracing
    // and is reported once; the program goes on. Nothing without a file.
    void Trace(HIDLibrary<dataexchange_t>& lib, TraceWriter::Clock::time_point start);
    // The trace's observer, for a caller that lends lib to others between
    // its operations and attaches the trace again (empty without a trace).
    HIDLibrary<dataexchange_t>::ExchangeObserver TraceObserver() const;

    // The end: the trace detached from lib, and the demo board's memories
    // and clock written to the state file (when simulated with one) if the
    // run changed them; a run that only read them leaves the file alone.
    // False, reported, when that write fails. The state file is free for
    // another program afterwards.
    bool Finish(HIDLibrary<dataexchange_t>& lib);

private:
    StartOptions options_;
    Report report_;
    std::shared_ptr<device::HidPlatform> platform_;
    sim::DemoSetup demo_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<sim::SimStateLock> stateLock_;
    std::string stateAtStart_;  // the state file's text for the board as the run began
};

}  // namespace session
