/*
 * Checks a 7-bit device address against its range and formats addresses as lower-case hex with a
 * 0x prefix.
 */
#include "core/DeviceAddress.h"

#include "core/HexDigits.h"
#include "core/PlatformError.h"

namespace mem {

std::uint8_t CheckedAddress(Device7 device, const std::string& text) {
    const bool all = device.range == AddressRange::All;
    const std::uint32_t first = all ? 0 : FirstOrdinaryAddress;
    const std::uint32_t last = all ? LastAddress : LastOrdinaryAddress;
    if (device.value < first || device.value > last) {
        // Without caller text the value is shown from its low byte in hex, since only in-range
        // values are known to fit one.
        const std::string shown =
            text.empty() ? "0x" + HexByte(static_cast<std::uint8_t>(device.value & 0xFF), HexCase::Lower) : text;
        // A value above 0xFF is named in decimal instead: 0x150 shows as "336", not as its low
        // byte "0x50".
        const std::string named = text.empty() && device.value > 0xFF ? std::to_string(device.value) : shown;
        throw PlatformError("address '" + named + "' is outside " + AddressText(static_cast<std::uint8_t>(first)) +
                            "-" + AddressText(static_cast<std::uint8_t>(last)) +
                            " (7-bit addresses: 0x50 is the A0/A1 pair)");
    }
    return static_cast<std::uint8_t>(device.value);
}

std::string AddressText(std::uint8_t device7) { return "0x" + HexByte(device7, HexCase::Lower); }

}  // namespace mem
