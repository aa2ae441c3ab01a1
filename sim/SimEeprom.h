#pragma once
// A 256-byte serial EEPROM on the simulated I2C bus. Its address pointer is
// set by the first byte written after the device address and moves on by one
// with every byte written or read, wrapping from 255 to 0.

#include <cstdint>
#include <vector>

namespace sim {

class SimEeprom {
public:
    static constexpr std::size_t Size = 256;

    SimEeprom() : memory_(Size, 0xFF) {}

    // A write transfer addressed the device: the next byte is the pointer.
    void BeginWrite() { expectPointer_ = true; }
    void WriteByte(std::uint8_t value);
    std::uint8_t ReadByte();

    std::vector<std::uint8_t>& Memory() { return memory_; }
    std::uint8_t Pointer() const { return pointer_; }

private:
    std::vector<std::uint8_t> memory_;
    std::uint8_t pointer_ = 0;
    bool expectPointer_ = false;
};

}  // namespace sim
