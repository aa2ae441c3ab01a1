#pragma once
// What both programs (the window and velquor-cli) set up from their
// --simulate and --trace options around the HID library they talk through,
// and undo at the end: the demo board with its faults and saved state, and
// the exchange trace. Messages go to the program's report (it prints them
// after its name); each program chooses its exit codes.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/Record.h"
#include "device/HIDLibrary.h"
#include "device/TraceWriter.h"
#include "sim/SimPlatform.h"
#include "sim/SimStateLock.h"

namespace sim {

class ProgramBoard {
public:
    using Report = std::function<void(const std::string& message)>;
    explicit ProgramBoard(Report report);
    ~ProgramBoard();
    ProgramBoard(const ProgramBoard&) = delete;
    ProgramBoard& operator=(const ProgramBoard&) = delete;

    // The demo board of --simulate. False, reported, when its state file or
    // its EEPROM part is refused, or when another program works on the same
    // state file (sim/SimStateLock.h): one program at a time, so neither
    // writes over the other's changes.
    bool Simulate(const SimFaults& faults, const SimMemoryOptions& memory);
    // The demo set-up, once Simulate succeeded (empty before).
    const DemoSetup& Demo() const { return demo_; }

    // The trace of --trace: every exchange of lib appended to file (name is
    // how messages show it), timed from start. False, reported, when the
    // file cannot be opened. A write that fails later stops the tracing and
    // is reported once; the program goes on.
    bool Trace(HIDLibrary<dataexchange_t>& lib, const std::filesystem::path& file, const std::string& name,
               TraceWriter::Clock::time_point start);

    // The end: lib's trace detached, and the demo board's memories and clock
    // written to stateFile (when there is a demo board and a file) if the run
    // changed them; a run that only read them leaves the file alone. False,
    // reported, when that write fails. The state file is free for another
    // program afterwards.
    bool Finish(HIDLibrary<dataexchange_t>& lib, const std::string& stateFile);

private:
    Report report_;
    DemoSetup demo_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<SimStateLock> stateLock_;
    std::string stateAtStart_;  // the state file's text for the board as the run began
};

}  // namespace sim
