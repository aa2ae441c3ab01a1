#include "sim/ProgramBoard.h"

#include <exception>
#include <utility>

#include "sim/SimState.h"

namespace sim {

ProgramBoard::ProgramBoard(Report report) : report_(std::move(report)) {}

ProgramBoard::~ProgramBoard() = default;

bool ProgramBoard::Simulate(const SimFaults& faults, const SimMemoryOptions& memory) {
    try {
        demo_ = MakeDemoSetup(faults, memory);
    } catch (const std::exception& e) {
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
        trace_.reset();
        return false;
    }
    TraceWriter* writer = trace_.get();
    lib.SetExchangeObserver(
        [writer](char direction, const dataexchange_t& record, bool ok) { writer->Record(direction, record, ok); });
    return true;
}

bool ProgramBoard::Finish(HIDLibrary<dataexchange_t>& lib, const std::string& stateFile) {
    lib.SetExchangeObserver(nullptr);
    if (!demo_.board || stateFile.empty()) return true;
    try {
        SaveSimState(*demo_.board, stateFile);
    } catch (const std::exception& e) {
        report_(e.what());
        return false;
    }
    return true;
}

}  // namespace sim
