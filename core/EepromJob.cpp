#include "core/EepromJob.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "core/BusSequences.h"
#include "core/PlatformError.h"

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
    // n - 1 reads, read last, read, stop
    return 1 + 1 + part.addressBytes + 1 + 1 + 1 + 1 + (n - 1) + 1 + 1 + 1;
}

std::uint64_t WriteMessages(const EepromPart& part, std::uint32_t n) { return 1 + 1 + part.addressBytes + n + 1; }

}  // namespace

Micros SteadyJobClock::Now() {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyJobClock::Sleep(Micros duration) {
    if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

EepromJob::EepromJob(JobOrder order) : order_(std::move(order)) {
    const EepromPart& part = order_.part;
    CheckDeviceAddress(part, order_.device7, order_.addressRange);
    if (order_.writeCycle.count() < 0) throw PlatformError("the write cycle cannot be negative");
    const std::uint32_t block = part.BlockSize();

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
            Split(order_.offset, static_cast<std::uint32_t>(length), block, order_.readChunk,
                  [&](std::uint32_t at, std::uint32_t n) {
                      tasks_.push_back({at, {}, false});
                      tasks_.back().bytes.resize(n);
                  });
            data_.reserve(static_cast<std::size_t>(length));
            total_ = length;
        }
    }
    if (order_.kind == JobKind::Write || order_.kind == JobKind::Erase || order_.kind == JobKind::Verify) {
        if (order_.image.Empty())
            throw PlatformError("there is nothing to " +
                                std::string(order_.kind == JobKind::Verify ? "compare" : "write"));
        CheckInside(part, order_.image.Runs().begin()->first, order_.image.End(), "the data");
        const bool write = order_.kind != JobKind::Verify;
        for (const auto& run : order_.image.Runs()) {
            const std::uint32_t start = run.first;
            const std::vector<std::uint8_t>& bytes = run.second;
            Split(start, static_cast<std::uint32_t>(bytes.size()), write ? part.pageSize : block,
                  write ? 0 : order_.readChunk, [&](std::uint32_t at, std::uint32_t n) {
                      const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at - start);
                      tasks_.push_back(
                          {at, std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(n)), write});
                  });
        }
        total_ = order_.image.ByteCount();
    }
}

void EepromJob::LoadWriteSteps(const Task& task) {
    const BusAddress a = AddressOf(order_.part, order_.device7, task.offset);
    steps_.clear();
    steps_.push_back({I2cAction::StartCondition});
    steps_.push_back({I2cAction::WriteByte, static_cast<std::uint8_t>(a.device7 << 1)});
    for (int i = 0; i < order_.part.addressBytes; ++i) steps_.push_back({I2cAction::WriteByte, a.addressBytes[i]});
    for (const std::uint8_t b : task.bytes) steps_.push_back({I2cAction::WriteByte, b});
    steps_.push_back({I2cAction::StopCondition});
    stepAt_ = 0;
    phase_ = Phase::Writing;
}

void EepromJob::LoadReadSteps(std::uint32_t offset, std::uint32_t length) {
    const BusAddress a = AddressOf(order_.part, order_.device7, offset);
    steps_.clear();
    // The board has no repeated start: the address phase ends with a stop
    // and the part keeps its address pointer for the read that follows.
    steps_.push_back({I2cAction::StartCondition});
    steps_.push_back({I2cAction::WriteByte, static_cast<std::uint8_t>(a.device7 << 1)});
    for (int i = 0; i < order_.part.addressBytes; ++i) steps_.push_back({I2cAction::WriteByte, a.addressBytes[i]});
    steps_.push_back({I2cAction::StopCondition});
    steps_.push_back({I2cAction::StartCondition});
    steps_.push_back({I2cAction::WriteByte, static_cast<std::uint8_t>((a.device7 << 1) | 1)});
    steps_.push_back({I2cAction::ReadBegin});
    for (std::uint32_t i = 1; i < length; ++i) steps_.push_back({I2cAction::ReadNext});
    steps_.push_back({I2cAction::ReadLast});
    steps_.push_back({I2cAction::ReadFinal});
    steps_.push_back({I2cAction::StopCondition});
    stepAt_ = 0;
    received_.clear();
    received_.reserve(length);
    phase_ = Phase::Reading;
}

void EepromJob::BeginTask(JobClock&) {
    const Task& task = tasks_[nextTask_];
    if (task.write) LoadWriteSteps(task);
    else LoadReadSteps(task.offset, static_cast<std::uint32_t>(task.bytes.size()));
}

void EepromJob::Compare(const Task& task) {
    for (std::size_t i = 0; i < task.bytes.size(); ++i) {
        const std::uint8_t found = i < received_.size() ? received_[i] : 0xFF;
        if (found == task.bytes[i]) continue;
        ++mismatchCount_;
        if (mismatches_.size() < MismatchesKept)
            mismatches_.push_back({task.offset + static_cast<std::uint32_t>(i), task.bytes[i], found});
    }
}

void EepromJob::UnitDone(JobClock& clock) {
    const Task& task = tasks_[nextTask_];
    if (phase_ == Phase::Writing) {
        // The part is busy for its write cycle from the stop condition on.
        waitUntil_ = clock.Now() + order_.writeCycle;
        state_ = State::Waiting;
        readBackPending_ = order_.verifyWrites;
        phase_ = Phase::Idle;
        if (!readBackPending_) {
            done_ += task.bytes.size();
            ++nextTask_;
        }
        return;
    }
    if (order_.kind == JobKind::Read) data_.insert(data_.end(), received_.begin(), received_.end());
    else Compare(task);
    done_ += task.bytes.size();
    ++nextTask_;
    phase_ = Phase::Idle;
}

EepromJob::State EepromJob::Step(BoardLink& link, dataexchange_t& record, JobClock& clock, std::size_t budget) {
    if (state_ == State::Finished) return state_;
    if (state_ == State::Waiting) {
        if (clock.Now() < waitUntil_) return state_;
        state_ = State::Running;
        if (readBackPending_) {
            readBackPending_ = false;
            const Task& task = tasks_[nextTask_];
            LoadReadSteps(task.offset, static_cast<std::uint32_t>(task.bytes.size()));
        }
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
            BeginTask(clock);
        }
        const I2cStep& step = steps_[stepAt_++];
        std::optional<std::uint8_t> value;
        const bool ok = seq::I2cSendStep(link, record, step, value);
        ++messages_;
        --budget;
        if (!ok) throw PlatformError("the board did not answer");
        if (value) received_.push_back(*value);
        if (stepAt_ == steps_.size()) {
            // Every unit ends here, so callers see progress and can cancel
            // between units.
            UnitDone(clock);
            return state_;
        }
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
    const EepromJob job(order);  // the same split as the job itself
    std::uint64_t n = 0;
    const std::uint32_t block = order.part.BlockSize();
    if (order.kind == JobKind::Read) {
        Split(job.RangeOffset(), static_cast<std::uint32_t>(job.Total()), block, order.readChunk,
              [&](std::uint32_t, std::uint32_t len) { n += ReadMessages(order.part, len); });
        return n;
    }
    MemoryImage image = order.image;
    if (order.kind == JobKind::Erase) {
        image = MemoryImage();
        image.Put(order.offset,
                  std::vector<std::uint8_t>(order.length.value_or(order.part.size - order.offset), order.fill));
    }
    for (const auto& [start, bytes] : image.Runs()) {
        const auto len = static_cast<std::uint32_t>(bytes.size());
        if (order.kind == JobKind::Verify) {
            Split(start, len, block, order.readChunk,
                  [&](std::uint32_t, std::uint32_t k) { n += ReadMessages(order.part, k); });
            continue;
        }
        Split(start, len, order.part.pageSize, 0, [&](std::uint32_t, std::uint32_t k) {
            n += WriteMessages(order.part, k);
            if (order.verifyWrites) n += ReadMessages(order.part, k);
        });
    }
    return n;
}

}  // namespace mem
