#pragma once
// The 24-series serial EEPROMs the memory tools know: size, how many address
// bytes follow the device address, the page a write may fill at once, and
// where the memory address bits that do not fit in the address bytes go in
// the device address (block select). Device addresses here are 7-bit, as
// i2c-tools write them (0x50 is the address byte pair A0 write / A1 read).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceAddress.h"

namespace mem {

struct EepromPart {
    std::string name;
    std::uint32_t size = 0;         // bytes
    std::uint8_t addressBytes = 2;  // 1 or 2 memory address bytes
    std::uint32_t pageSize = 1;     // a write never crosses a page boundary
    // Bit of the 7-bit device address that takes the lowest block-select
    // bit (the memory address bits above the address bytes). 0 for most
    // parts; 2 for the 24LC515, whose block bit sits in bit 3 of the
    // address byte.
    std::uint8_t blockShift = 0;
    // Bytes one device address reaches when smaller than the address
    // bytes' range (the 24LC515 reads only 15 of its 16 address bits);
    // 0 otherwise.
    std::uint32_t blockBytes = 0;

    // Bytes one device address reaches (the address bytes' range, or the
    // whole part when it is smaller).
    std::uint32_t BlockSize() const;
    // How many device addresses the part answers on.
    std::uint32_t Blocks() const;
    // Device-address bits taken by block select.
    std::uint8_t BlockMask() const;
};

// The known parts, smallest first.
const std::vector<EepromPart>& KnownParts();

// A known part by name, case-insensitive ("24c256", "24M01"); nothing when
// the name is unknown.
std::optional<EepromPart> FindPart(std::string_view name);

// A geometry given by hand. Raises PlatformError naming what is wrong: size
// from 1 byte to 16 MiB, 1 or 2 address bytes, a page size that is a power
// of two no larger than the block, at most 8 blocks.
EepromPart CustomPart(std::uint32_t size, std::uint8_t addressBytes, std::uint32_t pageSize);

// Where one memory offset lives on the bus.
struct BusAddress {
    std::uint8_t device7 = 0;           // 7-bit device address with block bits
    std::uint8_t addressBytes[2] = {};  // high byte first; only addressBytes of them used
};

// Checks a 7-bit device address for a part: in its range (the one rule of
// core/DeviceAddress.h) and with the part's block-select bits clear. Raises
// PlatformError otherwise.
void CheckDeviceAddress(const EepromPart& part, std::uint8_t device7, AddressRange range = AddressRange::Ordinary);

BusAddress AddressOf(const EepromPart& part, std::uint8_t device7, std::uint32_t offset);

}  // namespace mem
