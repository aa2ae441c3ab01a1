/*
 * Models one 24-series part as a state machine driven by the bus: Select opens a transfer,
 * WriteByte and ReadByte move the pointer, and Stop or Abandon ends it. A write gathers address
 * bytes, then queues data in pending_. Only Stop stores the data and sets busyUntil_, and Select
 * refuses until that time passes.
 */
#include "SimSerialEeprom.h"

namespace sim {

SimSerialEeprom::SimSerialEeprom(mem::EepromPart part, std::uint8_t base7, Micros writeCycle)
    : part_(std::move(part)), base7_(base7), writeCycle_(writeCycle), memory_(part_.size, 0xFF) {}

bool SimSerialEeprom::Answers(std::uint8_t device7) const {
    const std::uint8_t mask = part_.BlockMask();
    // Example: for a mask of 0x07 and a base of 0x50, addresses 0x50 to 0x57 all answer.
    return static_cast<std::uint8_t>(device7 & ~mask) == base7_;
}

bool SimSerialEeprom::Select(std::uint8_t device7, bool read, Micros now) {
    Abandon();
    if (Busy(now)) return false;
    // Restores the size if the vector handed out by Memory() was resized, so indexing stays within
    // the part.
    if (memory_.size() != part_.size) memory_.resize(part_.size, 0xFF);
    block_ = static_cast<std::uint32_t>((device7 & part_.BlockMask()) >> part_.blockShift);
    const std::uint32_t blockSize = part_.BlockSize();
    if (read) {
        // The pointer keeps its place within the block the address selects.
        pointer_ = block_ * blockSize + pointer_ % blockSize;
    } else {
        writing_ = true;
        addressBytesLeft_ = part_.addressBytes;
        newPointer_ = 0;
    }
    return true;
}

void SimSerialEeprom::WriteByte(std::uint8_t value) {
    if (!writing_) return;
    const std::uint32_t blockSize = part_.BlockSize();
    if (addressBytesLeft_ > 0) {
        newPointer_ = (newPointer_ << 8) | value;
        // Example: the address bytes 0x01 and 0x23 give 0x0123, taken within the block that the
        // device address chose.
        if (--addressBytesLeft_ == 0) pointer_ = block_ * blockSize + newPointer_ % blockSize;
        return;
    }
    pending_.emplace_back(pointer_, value);
    // Within the page the pointer wraps: a write past the page's end lands
    // at its start.
    const std::uint32_t page = part_.pageSize;
    const std::uint32_t pageBase = pointer_ - pointer_ % page;
    // Example: with 16-byte pages, a byte written at 0x1F moves the pointer to 0x10.
    pointer_ = pageBase + (pointer_ + 1 - pageBase) % page;
}

std::uint8_t SimSerialEeprom::ReadByte() {
    if (memory_.size() != part_.size) memory_.resize(part_.size, 0xFF);
    const std::uint8_t value = memory_[pointer_ % part_.size];
    const std::uint32_t blockSize = part_.BlockSize();
    const std::uint32_t base = BlockBase();
    pointer_ = base + (pointer_ + 1 - base) % blockSize;
    return value;
}

void SimSerialEeprom::Stop(Micros now) {
    if (writing_ && !pending_.empty()) {
        for (const auto& [at, value] : pending_) memory_[at % part_.size] = value;
        busyUntil_ = now + writeCycle_;
    }
    pending_.clear();
    writing_ = false;
}

void SimSerialEeprom::Abandon() {
    pending_.clear();
    writing_ = false;
}

}  // namespace sim
