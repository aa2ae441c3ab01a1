#include "core/EepromJob.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "core/BusSequences.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"

namespace mem {

namespace {

std::string Hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

void CheckInside(const EepromPart& part, std::uint64_t offset, std::uint64_t end, const std::string& what) {
    if (end > part.size || offset > part.size)
        throw PlatformError(what + " reaches " + Hex(end) + " but the " + part.name + " holds " +
                            std::to_string(part.size) + " bytes (to " + Hex(part.size) + ")");
}

// Splits [offset, offset + length) where a boundary of `unit` falls, and
// further into pieces of at most `most` bytes (0: no further limit).
template <typename Emit>
void Split(std::uint32_t offset, std::uint32_t length, std::uint32_t unit, std::uint32_t most, Emit emit) {
    std::uint32_t at = offset;
    const std::uint32_t end = offset + length;
    while (at < end) {
        std::uint32_t n = std::min(end - at, unit - at % unit);
        if (most != 0) n = std::min(n, most);
        emit(at, n);
        at += n;
    }
}

std::uint64_t ReadMessages(const EepromPart& part, std::uint32_t n) {
    // start, device, address bytes, stop, start, device, read begin,
    // n - 1 fetches, read last, fetch, stop
    return 1 + 1 + part.addressBytes + 1 + 1 + 1 + 1 + (n - 1) + 1 + 1 + 1;
}

std::uint64_t WriteMessages(const EepromPart& part, std::uint32_t n) { return 1 + 1 + part.addressBytes + n + 1; }

}  // namespace

Micros SteadyJobClock::Now() {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyJobClock::Sleep(Micros duration) {
    if (duration.count() <= 0) return;
    using Clock = std::chrono::steady_clock;
    constexpr Micros LeastEarly{200};
    const Clock::time_point deadline = Clock::now() + duration;
    // Never more than half the wait awake.
    const Micros early = std::min(early_, duration / 2);
    const Clock::time_point wake = deadline - early;
    if (Clock::now() < wake) {
        std::this_thread::sleep_until(wake);
        const auto late = std::chrono::duration_cast<Micros>(Clock::now() - wake);
        // Follows a later wake-up at once and an earlier one slowly.
        early_ = std::max(LeastEarly, late > early_ ? late : (early_ * 7 + late) / 8);
    }
    while (Clock::now() < deadline) {
    }
}

EepromJob::EepromJob(JobOrder order) : order_(std::move(order)) {
    const EepromPart& part = order_.part;
    CheckDeviceAddress(part, order_.device7, order_.addressRange);
    if (order_.writeCycle.count() < 0) throw PlatformError("the write cycle cannot be negative");

    if (order_.kind == JobKind::Read || order_.kind == JobKind::Erase) {
        if (order_.offset >= part.size)
            throw PlatformError("offset " + Hex(order_.offset) + " is past the end of the " + part.name + " (" +
                                std::to_string(part.size) + " bytes)");
        const std::uint64_t length = order_.length.value_or(part.size - order_.offset);
        if (length == 0) throw PlatformError("the length is 0");
        CheckInside(part, order_.offset, order_.offset + length, "the range");
        rangeOffset_ = order_.offset;
        if (order_.kind == JobKind::Erase) {
            order_.image = MemoryImage();
            order_.image.Put(order_.offset, std::vector<std::uint8_t>(static_cast<std::size_t>(length), order_.fill));
        } else {
            AddReads(order_.offset, {}, static_cast<std::uint32_t>(length));
            data_.reserve(static_cast<std::size_t>(length));
            total_ = length;
        }
    }
    if (order_.kind == JobKind::Write || order_.kind == JobKind::Erase || order_.kind == JobKind::Verify) {
        if (order_.image.Empty())
            throw PlatformError("there is nothing to " +
                                std::string(order_.kind == JobKind::Verify ? "compare" : "write"));
        CheckInside(part, order_.image.Runs().begin()->first, order_.image.End(), "the data");
        total_ = order_.image.ByteCount();
        if (order_.kind == JobKind::Verify) {
            for (const auto& [start, bytes] : order_.image.Runs())
                AddReads(start, bytes, static_cast<std::uint32_t>(bytes.size()));
            return;
        }
        const bool perPage = order_.verifyWrites && order_.verifyPass == VerifyPass::PerPage;
        const bool atEnd = order_.verifyWrites && !perPage;
        // Written and read back at the end: each pass is half the progress.
        if (atEnd) unitsPerByte_ = 2;
        for (const auto& run : order_.image.Runs()) {
            const std::uint32_t start = run.first;
            const std::vector<std::uint8_t>& bytes = run.second;
            Split(start, static_cast<std::uint32_t>(bytes.size()), part.pageSize, 0,
                  [&](std::uint32_t at, std::uint32_t n) {
                      const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at - start);
                      std::vector<std::uint8_t> page(from, from + static_cast<std::ptrdiff_t>(n));
                      tasks_.push_back({at, page, true, !perPage});
                      if (perPage) tasks_.push_back({at, std::move(page), false, true});
                  });
        }
        if (atEnd)
            for (const auto& [start, bytes] : order_.image.Runs())
                AddReads(start, bytes, static_cast<std::uint32_t>(bytes.size()));
    }
}

// One sequential read per block the range touches: a block is addressed by
// the device address, so crossing into the next one needs a new address
// phase. Within a block the part's pointer carries the read on.
void EepromJob::AddReads(std::uint32_t offset, const std::vector<std::uint8_t>& expected, std::uint32_t length) {
    Split(offset, length, order_.part.BlockSize(), 0, [&](std::uint32_t at, std::uint32_t n) {
        Task task{at, {}, false, true};
        if (expected.empty()) {
            task.bytes.resize(n);
        } else {
            const auto from = expected.begin() + static_cast<std::ptrdiff_t>(at - offset);
            task.bytes.assign(from, from + static_cast<std::ptrdiff_t>(n));
        }
        tasks_.push_back(std::move(task));
    });
}

namespace {

// The part's address pointer: one or two bytes, high byte first.
std::vector<std::uint8_t> PointerBytes(const EepromPart& part, const BusAddress& a) {
    return std::vector<std::uint8_t>(a.addressBytes, a.addressBytes + part.addressBytes);
}

}  // namespace

void EepromJob::LoadWriteSteps(const Task& task) {
    const BusAddress a = AddressOf(order_.part, order_.device7, task.offset);
    steps_ = PointerWriteSteps(a.device7, PointerBytes(order_.part, a), task.bytes);
    stepAt_ = 0;
    phase_ = Phase::Writing;
}

void EepromJob::LoadReadSteps(std::uint32_t offset, std::uint32_t length) {
    const BusAddress a = AddressOf(order_.part, order_.device7, offset);
    // The board has no repeated start: the address phase ends with a stop
    // and the part keeps its address pointer for the read that follows.
    steps_ = PointerReadSteps(a.device7, PointerBytes(order_.part, a), length);
    stepAt_ = 0;
    receivedInTask_ = 0;
    phase_ = Phase::Reading;
}

// A cancel in the middle of a read: the next byte is fetched as the last
// one and the bus is stopped, so the part and the board end the transfer as
// they would at its end.
void EepromJob::EndReadEarly() {
    steps_.resize(stepAt_);
    steps_.push_back({I2cAction::ReadLast});
    steps_.push_back({I2cAction::ReadFinal});
    steps_.push_back({I2cAction::StopCondition});
    cancelled_ = true;
}

void EepromJob::Received(std::uint8_t value) {
    const Task& task = tasks_[nextTask_];
    const std::uint32_t i = receivedInTask_++;
    if (order_.kind == JobKind::Read) {
        data_.push_back(value);
    } else if (i < task.bytes.size() && value != task.bytes[i]) {
        ++mismatchCount_;
        if (mismatches_.size() < MismatchesKept) mismatches_.push_back({task.offset + i, task.bytes[i], value});
    }
    ++checked_;
    if (task.counts) ++units_;
}

void EepromJob::UnitDone(JobClock& clock) {
    const Task& task = tasks_[nextTask_];
    phase_ = Phase::Idle;
    ++nextTask_;
    if (task.write) {
        written_ += task.bytes.size();
        if (task.counts) units_ += task.bytes.size();
        // The part is busy for its write cycle from the stop condition on.
        waitUntil_ = clock.Now() + order_.writeCycle;
        state_ = State::Waiting;
        return;
    }
    // A read that could not fetch every byte (it was ended early) ends the job.
    if (receivedInTask_ < task.bytes.size()) state_ = State::Finished;
}

EepromJob::State EepromJob::Step(BoardLink& link, dataexchange_t& record, JobClock& clock, std::size_t budget) {
    if (state_ == State::Finished) return state_;
    if (state_ == State::Waiting) {
        if (clock.Now() < waitUntil_) return state_;
        state_ = State::Running;
    }
    while (budget > 0) {
        if (phase_ == Phase::Idle) {
            if (nextTask_ == tasks_.size()) {
                state_ = State::Finished;
                return state_;
            }
            if (cancelRequested_) {
                cancelled_ = true;
                state_ = State::Finished;
                return state_;
            }
            const Task& task = tasks_[nextTask_];
            if (task.write) LoadWriteSteps(task);
            else LoadReadSteps(task.offset, static_cast<std::uint32_t>(task.bytes.size()));
        } else if (cancelRequested_ && !cancelled_ && steps_[stepAt_].action == I2cAction::ReadNext) {
            EndReadEarly();
        }
        const I2cStep& step = steps_[stepAt_++];
        std::optional<std::uint8_t> value;
        const bool ok = seq::I2cSendStep(link, record, step, value);
        ++messages_;
        --budget;
        if (!ok) throw PlatformError("the board did not answer");
        if (value) Received(*value);
        if (stepAt_ == steps_.size()) {
            // Every unit ends here, so callers see progress and can cancel
            // between units.
            UnitDone(clock);
            return state_;
        }
        // A progress point inside a read: the transfer goes on at the next
        // call, or ends there when cancelled.
        if (value && order_.readChunk != 0 && receivedInTask_ % order_.readChunk == 0) return state_;
    }
    return state_;
}

void RunJob(EepromJob& job, BoardLink& link, dataexchange_t& record, JobClock& clock,
            const std::function<void(const EepromJob&)>& progress, const std::function<bool()>& cancelRequested) {
    std::uint64_t reported = ~std::uint64_t{0};
    for (;;) {
        if (cancelRequested && cancelRequested()) job.Cancel();
        // The job itself stops only between units, whatever the budget.
        const EepromJob::State state = job.Step(link, record, clock, SIZE_MAX);
        if (progress && job.Done() != reported) {
            reported = job.Done();
            progress(job);
        }
        if (state == EepromJob::State::Finished) return;
        if (state == EepromJob::State::Waiting) {
            const Micros left = job.WaitUntil() - clock.Now();
            if (left.count() > 0) clock.Sleep(left);
        }
    }
}

std::uint64_t MessagesNeeded(const JobOrder& order) {
    const EepromJob job(order);  // the same order, checked and completed as the job's own
    const JobOrder& o = job.Order();
    const std::uint32_t block = o.part.BlockSize();
    std::uint64_t n = 0;
    const auto reads = [&](std::uint32_t start, std::uint32_t len) {
        Split(start, len, block, 0, [&](std::uint32_t, std::uint32_t k) { n += ReadMessages(o.part, k); });
    };
    if (o.kind == JobKind::Read) {
        reads(job.RangeOffset(), static_cast<std::uint32_t>(job.Total()));
        return n;
    }
    for (const auto& [start, bytes] : o.image.Runs()) {
        const auto len = static_cast<std::uint32_t>(bytes.size());
        if (o.kind == JobKind::Verify || (o.verifyWrites && o.verifyPass == VerifyPass::AtEnd)) reads(start, len);
        if (o.kind == JobKind::Verify) continue;
        Split(start, len, o.part.pageSize, 0, [&](std::uint32_t, std::uint32_t k) {
            n += WriteMessages(o.part, k);
            if (o.verifyWrites && o.verifyPass == VerifyPass::PerPage) n += ReadMessages(o.part, k);
        });
    }
    return n;
}

std::string ProgressWords(const EepromJob& job, const std::function<std::string(std::uint64_t)>& number) {
    const JobOrder& order = job.Order();
    const std::string total = " of " + number(job.Total()) + " bytes ";
    switch (order.kind) {
        case JobKind::Read: return number(job.Done()) + total + "read";
        case JobKind::Verify: return number(job.Done()) + total + "compared";
        case JobKind::Write:
        case JobKind::Erase: break;
    }
    const std::string verb = order.kind == JobKind::Erase ? "erased" : "written";
    if (!order.verifyWrites) return number(job.Written()) + total + verb;
    // Checked page by page: a page counts once it is read back.
    if (order.verifyPass == VerifyPass::PerPage) return number(job.Done()) + total + verb + " and verified";
    return number(job.Written()) + total + verb + " and " + number(job.Checked()) + " verified";
}

}  // namespace mem
