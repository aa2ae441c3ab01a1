/*
 * Sets up a program's demo board and exchange trace and undoes them. Failures are reported through
 * report_ and turned into a false return, never thrown. Simulate takes the state-file lock before
 * the board loads the file and keeps the loaded state as text. Trace points lib's observer at a
 * writer owned here. Finish detaches it, frees the lock, and writes the state only when its text
 * changed.
 */
#include "sim/ProgramBoard.h"

#include <exception>
#include <utility>

#include "sim/SimState.h"

namespace sim {

ProgramBoard::ProgramBoard(Report report) : report_(std::move(report)) {}

ProgramBoard::~ProgramBoard() = default;

bool ProgramBoard::Simulate(const SimFaults& faults, const SimMemoryOptions& memory) {
    try {
        if (!memory.stateFile.empty()) stateLock_ = std::make_unique<SimStateLock>(memory.stateFile);
        demo_ = MakeDemoSetup(faults, memory);
        if (!memory.stateFile.empty()) stateAtStart_ = SimStateText(*demo_.board);
    } catch (const std::exception& e) {
        // A failed set-up gives up the lock at once, so the file is not held for a run that cannot
        // use it.
        stateLock_.reset();
        report_(e.what());
        return false;
    }
    return true;
}

bool ProgramBoard::Trace(HIDLibrary<dataexchange_t>& lib, const std::filesystem::path& file, const std::string& name,
                         TraceWriter::Clock::time_point start) {
    trace_ = std::make_unique<TraceWriter>(file, start, [report = report_, name](const std::string& reason) {
        report("cannot write trace file '" + name + "': " + reason + "; tracing stopped");
    });
    if (!trace_->Ok()) {
        report_("cannot open trace file '" + name + "': " + trace_->OpenError());
        // The writer that failed to open is dropped before lib is ever given an observer for it.
        trace_.reset();
        return false;
    }
    TraceWriter* writer = trace_.get();
    lib.SetExchangeObserver(
        [writer](char direction, const dataexchange_t& record, bool ok) { writer->Record(direction, record, ok); });
    return true;
}

bool ProgramBoard::Finish(HIDLibrary<dataexchange_t>& lib, const std::string& stateFile) {
    // Detached every time, because the observer holds a raw pointer into trace_, which goes with
    // this object.
    lib.SetExchangeObserver(nullptr);
    // The lock ends with this call, whatever it returns.
    const std::unique_ptr<SimStateLock> lock = std::move(stateLock_);
    // stateFile is passed in again here, not kept from Simulate; an empty one skips the write.
    if (!demo_.board || stateFile.empty()) return true;
    try {
        const std::string text = SimStateText(*demo_.board);
        // Nothing changed (a read, a verify, the clock read): the file stays
        // as it is, and a read-only folder is no obstacle.
        if (text == stateAtStart_) return true;
        WriteSimState(text, stateFile);
    } catch (const std::exception& e) {
        report_(e.what());
        return false;
    }
    return true;
}

}  // namespace sim
