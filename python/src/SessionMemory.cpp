// The memory tools of a session: 24-series EEPROM jobs and a DS1307-style
// clock, over the core's EEPROM jobs and register access. A job runs one
// unit at a time under the board lock, so other threads' exchanges fit in
// between units, and write cycles are waited out without the lock.

#include <algorithm>

#include "core/EepromJob.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"
#include "core/RtcTime.h"
#include "python/src/Session.h"

namespace pyv {

namespace {

// Messages per slice of a job: a unit (one page, one read chunk) ends a
// slice earlier. The board lock is held only while a slice's messages go
// out; a write cycle is slept through without it, and Ctrl+C is heard
// between slices.
constexpr std::size_t JobBudget = 4096;

}  // namespace

mem::EepromPart EepromPartNamed(const std::string& name) {
    if (const std::optional<mem::EepromPart> part = mem::FindPart(name)) return *part;
    std::string known;
    for (const mem::EepromPart& p : mem::KnownParts()) known += (known.empty() ? "" : ", ") + p.name;
    throw std::invalid_argument("unknown EEPROM part '" + name + "'; known parts: " + known);
}

EepromOutcome Session::EepromRun(const mem::JobOrder& order, const WaitCheck& check) {
    std::optional<mem::EepromJob> job;
    try {
        job.emplace(order);
    } catch (const PlatformError& e) {
        // The range, the data or the address does not fit the part.
        throw std::invalid_argument(e.what());
    }
    mem::SteadyJobClock clock;
    std::exception_ptr stopped;
    for (;;) {
        mem::EepromJob::State state;
        {
            const auto lock = Claim();
            state = MemoryExchanges([&] { return job->Step(*this, record_, clock, JobBudget); });
        }
        if (state == mem::EepromJob::State::Finished) break;
        if (state == mem::EepromJob::State::Waiting) {
            const mem::Micros wait = job->WaitUntil() - clock.Now();
            if (wait.count() > 0) clock.Sleep(wait);
        }
        if (check && !stopped) {
            try {
                check();
            } catch (...) {
                // Let the unit under way end with the bus idle, then stop.
                stopped = std::current_exception();
                job->Cancel();
            }
        }
    }
    if (stopped) std::rethrow_exception(stopped);
    EepromOutcome out;
    out.data = job->Data();
    out.done = job->Done();
    out.total = job->Total();
    out.mismatchCount = job->MismatchCount();
    for (const mem::Mismatch& m : job->Mismatches()) out.mismatches.push_back({m.offset, m.expected, m.found});
    return out;
}

mem::RtcTime Session::RtcGet(std::uint8_t address) {
    std::vector<std::uint8_t> regs;
    {
        const auto lock = Claim();
        regs = MemoryExchanges([&] { return mem::ReadRegisters(*this, record_, address, 0, 7); });
    }
    std::array<std::uint8_t, 7> registers{};
    std::copy_n(regs.begin(), std::min<std::size_t>(regs.size(), 7), registers.begin());
    return mem::TimeFromRegisters(registers);
}

void Session::RtcSet(std::uint8_t address, const mem::RtcTime& time) {
    std::array<std::uint8_t, 7> registers;
    try {
        registers = mem::RegistersFromTime(time);
    } catch (const PlatformError& e) {
        throw std::invalid_argument(e.what());
    }
    const auto lock = Claim();
    MemoryExchanges([&] {
        mem::WriteRegisters(*this, record_, address, 0, std::vector<std::uint8_t>(registers.begin(), registers.end()));
    });
}

}  // namespace pyv
