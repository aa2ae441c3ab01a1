#pragma once
// Reading, writing, verifying and erasing a 24-series EEPROM over the board's
// fixed I2C messages (start, stop, write byte, read next / read last). The
// board reports no acknowledgement, so a write waits a fixed write cycle
// after each page and is checked by reading it back.
//
// A job is a step machine: Step() carries out a bounded number of messages
// and returns, so the window can run a job in slices from its event loop
// while the command-line program (and scripts) run it to the end with
// RunJob(). Each unit of work (a read chunk, one page write, its read-back)
// starts and ends with the bus idle; a cancel takes effect between units,
// so a cancelled job leaves the bus idle after a stop condition.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/BoardLink.h"
#include "core/EepromParts.h"
#include "core/I2cLine.h"
#include "core/MemoryImage.h"

namespace mem {

using Micros = std::chrono::microseconds;

// Time as the job sees it: the window's event loop, the command line's
// steady clock, or a test's simulated clock that moves only when slept.
class JobClock {
public:
    virtual ~JobClock() = default;
    virtual Micros Now() = 0;
    virtual void Sleep(Micros duration) = 0;
};

// The machine's monotonic clock and a real sleep.
class SteadyJobClock final : public JobClock {
public:
    Micros Now() override;
    void Sleep(Micros duration) override;
};

enum class JobKind { Read, Write, Verify, Erase };

inline constexpr Micros DefaultWriteCycle{5000};
// Reads go in transfers of at most this many bytes, so progress is shown and
// a cancel is taken about once a second on a real board, for 1 % more reports.
inline constexpr std::uint32_t DefaultReadChunk = 1024;

struct JobOrder {
    JobKind kind = JobKind::Read;
    EepromPart part;
    std::uint8_t device7 = 0x50;
    AddressRange addressRange = AddressRange::Ordinary;  // the range device7 must lie in
    // Read and erase: the range. Nothing as length: to the end of the part.
    std::uint32_t offset = 0;
    std::optional<std::uint32_t> length;
    // Write and verify: the bytes at their offsets in the part (gaps are
    // neither written nor compared).
    MemoryImage image;
    std::uint8_t fill = 0xFF;  // erase
    Micros writeCycle = DefaultWriteCycle;
    bool verifyWrites = true;
    // Most bytes one read transfer asks for; 0 for as many as a block holds.
    std::uint32_t readChunk = DefaultReadChunk;
};

struct Mismatch {
    std::uint32_t offset = 0;
    std::uint8_t expected = 0;
    std::uint8_t found = 0;
    bool operator==(const Mismatch&) const = default;
};

class EepromJob {
public:
    enum class State { Running, Waiting, Finished };
    static constexpr std::size_t MismatchesKept = 16;

    // Checks the order against the part (range and file inside it, device
    // address); raises PlatformError with the reason.
    explicit EepromJob(JobOrder order);

    // Carries out up to `budget` messages (records sent or read), returning
    // early at the end of a unit. Waiting: a write cycle runs until
    // WaitUntil() on the clock; call again then.
    State Step(BoardLink& link, dataexchange_t& record, JobClock& clock, std::size_t budget);
    State CurrentState() const { return state_; }
    Micros WaitUntil() const { return waitUntil_; }

    // Stops before the next read chunk or page; the unit under way ends.
    void Cancel() { cancelRequested_ = true; }
    bool Cancelled() const { return cancelled_; }

    const JobOrder& Order() const { return order_; }
    // Bytes finished (read, or written and checked) and the job's total.
    std::uint64_t Done() const { return done_; }
    std::uint64_t Total() const { return total_; }
    // Read: the bytes from the range's start, as far as they came.
    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::uint32_t RangeOffset() const { return rangeOffset_; }
    // Write, erase and verify: the first mismatches and how many in all.
    const std::vector<Mismatch>& Mismatches() const { return mismatches_; }
    std::uint64_t MismatchCount() const { return mismatchCount_; }
    // Records sent and read so far.
    std::uint64_t Messages() const { return messages_; }

private:
    struct Task {
        std::uint32_t offset;
        std::vector<std::uint8_t> bytes;  // write: what goes there; read/verify: what is expected
        bool write;
    };
    enum class Phase { Idle, Writing, Reading };

    void BeginTask(JobClock& clock);
    void LoadWriteSteps(const Task& task);
    void LoadReadSteps(std::uint32_t offset, std::uint32_t length);
    void UnitDone(JobClock& clock);
    void Compare(const Task& task);

    JobOrder order_;
    std::vector<Task> tasks_;
    std::size_t nextTask_ = 0;
    State state_ = State::Running;
    Phase phase_ = Phase::Idle;
    std::vector<I2cStep> steps_;
    std::size_t stepAt_ = 0;
    std::vector<std::uint8_t> received_;
    Micros waitUntil_{0};
    bool readBackPending_ = false;
    bool cancelRequested_ = false;
    bool cancelled_ = false;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    std::uint32_t rangeOffset_ = 0;
    std::vector<std::uint8_t> data_;
    std::vector<Mismatch> mismatches_;
    std::uint64_t mismatchCount_ = 0;
    std::uint64_t messages_ = 0;
};

// Runs a job to its end: sleeps through write cycles, calls progress after
// every unit and asks cancelRequested (may be empty) before each.
void RunJob(EepromJob& job, BoardLink& link, dataexchange_t& record, JobClock& clock,
            const std::function<void(const EepromJob&)>& progress = {},
            const std::function<bool()>& cancelRequested = {});

// How many records a job needs: the protocol's floor for its duration.
std::uint64_t MessagesNeeded(const JobOrder& order);

}  // namespace mem
