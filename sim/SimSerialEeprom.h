#pragma once
// A 24-series serial EEPROM on the simulated I2C bus, as the parts behave:
// it answers on its 7-bit address and the block-select addresses above it;
// a write transfer's first one or two bytes set the address pointer, the
// data bytes that follow fill a page buffer that wraps at the page boundary,
// and the stop condition starts the write cycle. During the write cycle the
// part ignores its address: writes are lost and reads see the bus high
// (0xFF). A start condition before the stop abandons the write. Sequential
// reads move the pointer on and wrap at the end of the block.

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/EepromParts.h"

namespace sim {

class SimSerialEeprom {
public:
    using Micros = std::chrono::microseconds;
    static constexpr Micros DefaultWriteCycle{5000};

    SimSerialEeprom(mem::EepromPart part, std::uint8_t base7, Micros writeCycle = DefaultWriteCycle);

    const mem::EepromPart& Part() const { return part_; }
    std::uint8_t Base() const { return base7_; }
    // Whether a 7-bit device address is one of this part's.
    bool Answers(std::uint8_t device7) const;
    void SetWriteCycle(Micros writeCycle) { writeCycle_ = writeCycle; }
    bool Busy(Micros now) const { return now < busyUntil_; }

    // The address phase of a transfer; false (no acknowledge) while the
    // write cycle runs.
    bool Select(std::uint8_t device7, bool read, Micros now);
    void WriteByte(std::uint8_t value);
    std::uint8_t ReadByte();
    // Stop condition: a write with data bytes is committed and the write
    // cycle starts. Abandon: a start condition or disable mid-write.
    void Stop(Micros now);
    void Abandon();

    std::vector<std::uint8_t>& Memory() { return memory_; }
    const std::vector<std::uint8_t>& Memory() const { return memory_; }
    std::uint32_t Pointer() const { return pointer_; }

private:
    std::uint32_t BlockBase() const { return pointer_ - pointer_ % part_.BlockSize(); }

    mem::EepromPart part_;
    std::uint8_t base7_;
    Micros writeCycle_;
    std::vector<std::uint8_t> memory_;
    Micros busyUntil_{0};
    std::uint32_t pointer_ = 0;
    std::uint32_t block_ = 0;
    bool writing_ = false;
    int addressBytesLeft_ = 0;
    std::uint32_t newPointer_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> pending_;
};

}  // namespace sim
