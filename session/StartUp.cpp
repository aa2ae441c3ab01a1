/*
 * Builds a run's platform and trace, then undoes them. The constructor keeps a given platform or
 * builds the simulated demo board, taking the state-file lock before the board loads the file;
 * otherwise Platform() makes the native one. Trace attaches a TraceWriter as lib's observer.
 * Finish comes last: it detaches that observer, frees the lock, and writes the board's state back
 * only if its text changed.
 */
#include "session/StartUp.h"

#include <exception>
#include <utility>

#include "sim/SimState.h"

namespace session {

// The bytes are turned into a std::u8string so the path reads them as UTF-8, not as the system's
// narrow encoding.
std::filesystem::path PathFromUtf8(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

sim::SimFaults FaultsFromNames(const std::vector<std::string>& names) {
    sim::SimFaults faults;
    // The first name AddSimFault refuses ends the parse with its reason; the names after it are
    // not looked at.
    for (const std::string& name : names)
        if (const std::optional<std::string> why = sim::AddSimFault(faults, name)) throw StartError(*why);
    return faults;
}

StartUp::StartUp(const StartOptions& options, Report report, std::shared_ptr<device::HidPlatform> given)
    : options_(options), report_(std::move(report)) {
    if (given) {
        platform_ = std::move(given);
    } else if (options_.simulate) {
        try {
            // The lock is taken before the demo board reads the state file, so no other program
            // changes the file between this load and Finish's write.
            if (!options_.simState.empty()) stateLock_ = std::make_unique<sim::SimStateLock>(options_.simState);
            demo_ = sim::MakeDemoSetup(options_.faults, {options_.simEeprom, options_.simState});
            // The state as loaded is the baseline Finish compares against.
            if (!options_.simState.empty()) stateAtStart_ = sim::SimStateText(*demo_.board);
        } catch (const std::exception& e) {
            throw StartError(e.what());
        }
        platform_ = demo_.platform;
    }
}

std::shared_ptr<device::HidPlatform> StartUp::Platform() {
    // The native platform is reached only when none was given and none simulated; it is made once
    // and kept.
    if (!platform_) platform_ = device::MakeNativePlatform();
    return platform_;
}

StartUp::~StartUp() = default;

void StartUp::Trace(HIDLibrary<dataexchange_t>& lib, TraceWriter::Clock::time_point start) {
    if (options_.traceFile.empty()) return;
    const std::string name = options_.traceFile;
    auto writer =
        std::make_unique<TraceWriter>(PathFromUtf8(name), start, [report = report_, name](const std::string& reason) {
            if (report) report("cannot write trace file '" + name + "': " + reason + "; tracing stopped");
        });
    if (!writer->Ok()) throw StartError("cannot open trace file '" + name + "': " + writer->OpenError());
    trace_ = std::move(writer);
    lib.SetExchangeObserver(TraceObserver());
}

HIDLibrary<dataexchange_t>::ExchangeObserver StartUp::TraceObserver() const {
    if (!trace_) return {};
    // The observer holds only a raw pointer to the writer that trace_ owns, so lib must drop it,
    // as Finish does, before this object goes.
    TraceWriter* writer = trace_.get();
    return [writer](char direction, const dataexchange_t& record, bool ok) { writer->Record(direction, record, ok); };
}

bool StartUp::Finish(HIDLibrary<dataexchange_t>& lib) {
    if (trace_) lib.SetExchangeObserver(nullptr);
    // The lock ends with this call, whatever it returns.
    const std::unique_ptr<sim::SimStateLock> lock = std::move(stateLock_);
    // With no demo board or no state file there is nothing to save; the lock taken above still
    // ends on return.
    if (!demo_.board || options_.simState.empty()) return true;
    try {
        const std::string text = sim::SimStateText(*demo_.board);
        // Nothing changed (a read, a verify, the clock read): the file stays
        // as it is, and a read-only folder is no obstacle.
        if (text == stateAtStart_) return true;
        sim::WriteSimState(text, options_.simState);
    } catch (const std::exception& e) {
        if (report_) report_(e.what());
        return false;
    }
    return true;
}

}  // namespace session
