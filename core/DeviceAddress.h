#pragma once
// The one range check of 7-bit I2C device addresses, for every tool that
// takes one (velquor-cli's register, clock and EEPROM commands, the Memory
// page, the Python package). As i2c-tools do, the ordinary range is
// 0x03-0x77: the addresses below and above are reserved (general call,
// CBUS, high-speed mode, 10-bit addressing) and reached only on purpose, the
// way i2c-tools' -a allows them: AddressRange::All takes 0x00-0x7F.

#include <cstdint>
#include <string>

namespace mem {

enum class AddressRange { Ordinary, All };

inline constexpr std::uint8_t FirstOrdinaryAddress = 0x03;
inline constexpr std::uint8_t LastOrdinaryAddress = 0x77;
inline constexpr std::uint8_t LastAddress = 0x7F;

// A 7-bit device address as a caller gives it, and the range it must lie in.
struct Device7 {
    std::uint32_t value = 0;
    AddressRange range = AddressRange::Ordinary;
};

// The address when it lies in its range; PlatformError otherwise, naming it
// as text shows it (the caller's own text, or "0x01" when text is empty)
// and the range ("address '0x78' is outside 0x03-0x77 ...").
std::uint8_t CheckedAddress(Device7 device, const std::string& text = {});

// "0x50": a 7-bit address as the tools print it.
std::string AddressText(std::uint8_t device7);

}  // namespace mem
