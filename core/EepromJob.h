#pragma once
// Reading, writing, verifying and erasing a 24-series EEPROM over the board's
// fixed I2C messages (start, stop, write byte, read next / read last). The
// board reports no acknowledgement, so a write waits a fixed write cycle
// after each page and is checked by reading it back.
//
// A job is a step machine: Step() carries out a bounded number of messages
// and returns, so the window can run a job in slices from its event loop
// while the command-line program (and scripts) run it to the end with
// RunJob(). Each unit of work (one page write, one sequential read) starts
// and ends with the bus idle. A read addresses the part once per block and
// then fetches on while the part's pointer carries on; it pauses at a
// progress point every read chunk (Step returns there, so callers show
// progress), and a cancel ends it at the next byte with the read's last
// fetch and a stop. Writes are cancelled between pages. Either way a
// cancelled job leaves the bus idle after a stop condition.
//
// What goes on the wire for a 24C256 (two address bytes), n bytes:
//   read:   start, device, 2 address bytes, stop, start, device+R, read
//           begin, n - 1 fetches, read last, fetch, stop      = n + 10
//   write:  per page of k bytes: start, device, 2 address bytes, k data
//           bytes, stop                                       = k + 5
//   write and verify, one pass at the end (the default): the page writes,
//           then one read of each run of bytes                = writes + n + 10
//   write and verify per page: each page read back at once, addressed
//           again                                             = + 10 per page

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

// The machine's monotonic clock and a real sleep to a deadline: the sleep
// ends early by as much as recent sleeps woke late, and the rest is waited
// out awake, so a busy machine's wake-up lateness is not added to every
// write cycle of a job.
class SteadyJobClock final : public JobClock {
public:
    Micros Now() override;
    void Sleep(Micros duration) override;

private:
    Micros early_{200};
};

enum class JobKind { Read, Write, Verify, Erase };

inline constexpr Micros DefaultWriteCycle{5000};
// A read pauses at a progress point after this many bytes, so progress is
// shown and a cancel is taken about once a second on a real board. The
// transfer goes on across the point: it costs no report.
inline constexpr std::uint32_t DefaultReadChunk = 1024;

// When a write is read back.
//   AtEnd:   after the last page, one sequential read of all that was
//            written: the fewest reports (the protocol's floor), but a bad
//            page shows only at the end.
//   PerPage: each page right after its write cycle, addressed again: a bad
//            page shows at once, for 10 more reports a page (a whole
//            24C256: 73,216 reports instead of 68,106, +7.5 %).
enum class VerifyPass { AtEnd, PerPage };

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
    VerifyPass verifyPass = VerifyPass::AtEnd;
    // Bytes between a read's progress points; 0: only at the end of a block.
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
    // Whether the bus is between transfers (after a stop condition). Step
    // also returns at a read's progress points, in the middle of a transfer:
    // the part is then still addressed and nothing else may go on the bus.
    bool BusIdle() const { return phase_ == Phase::Idle; }
    Micros WaitUntil() const { return waitUntil_; }

    // A read under way ends at its next byte; a write stops before the next
    // page.
    void Cancel() { cancelRequested_ = true; }
    bool Cancelled() const { return cancelled_; }

    const JobOrder& Order() const { return order_; }
    // Progress in bytes of the job's total: bytes read or compared; for a
    // write, bytes written (without verifying) or written and checked (per
    // page); when the whole write is read back at the end, the write pass and
    // the read-back each count for half.
    std::uint64_t Done() const { return units_ / unitsPerByte_; }
    std::uint64_t Total() const { return total_; }
    // Each pass on its own: bytes whose page write has ended, and bytes read
    // back (or read, or compared).
    std::uint64_t Written() const { return written_; }
    std::uint64_t Checked() const { return checked_; }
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
        bool counts;  // whether its bytes add to the progress
    };
    enum class Phase { Idle, Writing, Reading };

    void AddReads(std::uint32_t offset, const std::vector<std::uint8_t>& expected, std::uint32_t length);
    void LoadWriteSteps(const Task& task);
    void LoadReadSteps(std::uint32_t offset, std::uint32_t length);
    void EndReadEarly();
    void Received(std::uint8_t value);
    void UnitDone(JobClock& clock);

    JobOrder order_;
    std::vector<Task> tasks_;
    std::size_t nextTask_ = 0;
    State state_ = State::Running;
    Phase phase_ = Phase::Idle;
    std::vector<I2cStep> steps_;
    std::size_t stepAt_ = 0;
    std::uint32_t receivedInTask_ = 0;
    Micros waitUntil_{0};
    bool cancelRequested_ = false;
    bool cancelled_ = false;
    std::uint64_t units_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t checked_ = 0;
    std::uint64_t unitsPerByte_ = 1;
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

// How many records a job sends when it runs to its end.
std::uint64_t MessagesNeeded(const JobOrder& order);

// How far a job got, in words, for a stop or a loss: "1024 of 4096 bytes
// written". A write read back at the end names both passes, as the counts
// differ: "4096 of 4096 bytes written and 1024 verified". `number` writes
// the counts (the command line groups their thousands).
std::string ProgressWords(const EepromJob& job, const std::function<std::string(std::uint64_t)>& number);

}  // namespace mem
