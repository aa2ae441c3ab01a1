/*
 * Describes the 24-series parts' geometry and maps a memory offset to the bus. BlockSize, Blocks
 * and BlockMask derive from one another in that order: the reach of the address bytes (or
 * blockBytes) gives the block, the block count gives the number of block-select bits, and
 * blockShift places them. KnownParts and FindPart serve the fixed table, and CustomPart checks a
 * hand-given geometry with the same derivations. CheckDeviceAddress and AddressOf then use the
 * mask to keep block bits out of the base address and to put them in per offset.
 */
#include "core/EepromParts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/PlatformError.h"

namespace mem {

namespace {

// Clearing the lowest set bit leaves zero only for a single bit; zero itself is excluded.
bool PowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string Lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<EepromPart> MakeParts() {
    return {
        {"24C01", 128, 1, 8, 0},
        {"24C02", 256, 1, 8, 0},
        {"24C04", 512, 1, 16, 0},
        {"24C08", 1024, 1, 16, 0},
        {"24C16", 2048, 1, 16, 0},
        {"24C32", 4096, 2, 32, 0},
        {"24C64", 8192, 2, 32, 0},
        {"24C128", 16384, 2, 64, 0},
        {"24C256", 32768, 2, 64, 0},
        {"24C512", 65536, 2, 128, 0},
        {"24LC515", 65536, 2, 64, 2, 32768},
        {"24C1024", 131072, 2, 256, 0},
        {"24M01", 131072, 2, 256, 0},
        {"24M02", 262144, 2, 256, 0},
    };
}

}  // namespace

std::uint32_t EepromPart::BlockSize() const {
    // One address byte reaches 256 bytes, two reach 65536; the 24LC515's blockBytes of 32768
    // overrides that. A 24C16 (2048 bytes, one byte) gets 256.
    const std::uint32_t reach = blockBytes != 0 ? blockBytes : addressBytes == 1 ? 0x100u : 0x10000u;
    return std::min(size, reach);
}

std::uint32_t EepromPart::Blocks() const {
    const std::uint32_t block = BlockSize();
    // Rounds up. BlockSize is 0 only when size is 0, since reach is never 0.
    return block == 0 ? 0 : (size + block - 1) / block;
}

std::uint8_t EepromPart::BlockMask() const {
    const std::uint32_t blocks = Blocks();
    std::uint32_t bits = 0;
    while ((1u << bits) < blocks) ++bits;
    // Uses the fewest bits with 2^bits ≥ blocks: a 24C16's 8 blocks give 0x07, the 24LC515's 2
    // blocks at shift 2 give 0x04, and a single block gives 0.
    return static_cast<std::uint8_t>(((1u << bits) - 1) << blockShift);
}

const std::vector<EepromPart>& KnownParts() {
    // Built once, on the first call.
    static const std::vector<EepromPart> parts = MakeParts();
    return parts;
}

std::optional<EepromPart> FindPart(std::string_view name) {
    const std::string wanted = Lower(name);
    for (const EepromPart& p : KnownParts())
        if (Lower(p.name) == wanted) return p;
    return std::nullopt;
}

EepromPart CustomPart(std::uint32_t size, std::uint8_t addressBytes, std::uint32_t pageSize) {
    if (size == 0 || size > 16u * 1024 * 1024) throw PlatformError("size must be from 1 byte to 16 MiB");
    if (addressBytes != 1 && addressBytes != 2) throw PlatformError("address bytes must be 1 or 2");
    EepromPart p{"custom", size, addressBytes, pageSize, 0, 0};
    // Compared with the block rather than the size, so a page never spans two device addresses.
    if (!PowerOfTwo(pageSize) || pageSize > p.BlockSize())
        throw PlatformError("page size must be a power of two no larger than " + std::to_string(p.BlockSize()));
    // Eight blocks fill the three select bits: 4096 bytes with one address byte needs 16 and is
    // refused.
    if (p.Blocks() > 8)
        throw PlatformError("a part of " + std::to_string(size) + " bytes with " + std::to_string(addressBytes) +
                            " address byte(s) needs more than 3 block-select bits");
    return p;
}

void CheckDeviceAddress(const EepromPart& part, std::uint8_t device7, AddressRange range) {
    CheckedAddress({device7, range});
    // For a 24C16 (mask 0x07), 0x51 is refused, and 0x50 or 0x58 pass.
    if (device7 & part.BlockMask())
        throw PlatformError("device address " + AddressText(device7) + " sets block-select bits of the " + part.name +
                            " (mask " + AddressText(part.BlockMask()) + ")");
}

BusAddress AddressOf(const EepromPart& part, std::uint8_t device7, std::uint32_t offset) {
    BusAddress a;
    const std::uint32_t block = offset / part.BlockSize();
    const std::uint32_t within = offset % part.BlockSize();
    // Offset 0x5A3 on a 24C16 is block 5, within 0xA3, so the device address becomes 0x55 and the
    // address byte is 0xA3. The mask drops block bits above the part's.
    a.device7 = static_cast<std::uint8_t>(device7 | ((block << part.blockShift) & part.BlockMask()));
    if (part.addressBytes == 1) {
        a.addressBytes[0] = static_cast<std::uint8_t>(within);
    } else {
        a.addressBytes[0] = static_cast<std::uint8_t>(within >> 8);
        a.addressBytes[1] = static_cast<std::uint8_t>(within);
    }
    return a;
}

}  // namespace mem
