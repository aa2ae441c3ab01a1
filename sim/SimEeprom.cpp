#include "SimEeprom.h"

namespace sim {

void SimEeprom::WriteByte(std::uint8_t value) {
    if (expectPointer_) {
        pointer_ = value;
        expectPointer_ = false;
        return;
    }
    // Memory() hands out the vector itself; never index past what it holds.
    if (memory_.size() < Size) memory_.resize(Size, 0xFF);
    memory_[pointer_] = value;
    pointer_ = static_cast<std::uint8_t>(pointer_ + 1);
}

std::uint8_t SimEeprom::ReadByte() {
    if (memory_.size() < Size) memory_.resize(Size, 0xFF);
    const std::uint8_t value = memory_[pointer_];
    pointer_ = static_cast<std::uint8_t>(pointer_ + 1);
    return value;
}

}  // namespace sim
