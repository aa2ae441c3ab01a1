// The 24-series parts: where an offset lands (device address and address
// bytes) and the checks of a custom geometry.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/EepromParts.h"
#include "core/PlatformError.h"

namespace {

// Looks each part up, resolves each offset against the base device address 0x50 and compares the
// device address and address bytes with the table row.
TEST(EepromParts, AddressesOfOffsets) {
    struct Case {
        const char* part;
        std::uint32_t offset;
        std::uint8_t device7;
        std::uint8_t high, low;  // address bytes (one-byte parts: low unused)
    };
    // For 24C16 at 0x5AB the bits above the low byte, 5, join 0x50 to give 0x55 and the address
    // byte is 0xAB; for 24M02 at 0x2FFFF the 2 above the two address bytes gives 0x52.
    const Case cases[] = {
        {"24C02", 0xFF, 0x50, 0xFF, 0},        {"24C04", 0x1FF, 0x51, 0xFF, 0},
        {"24C16", 0x5AB, 0x55, 0xAB, 0},       {"24C256", 0x7FFF, 0x50, 0x7F, 0xFF},
        {"24C512", 0xABCD, 0x50, 0xAB, 0xCD},  {"24LC515", 0x8001, 0x54, 0x00, 0x01},
        {"24LC515", 0x7FFF, 0x50, 0x7F, 0xFF}, {"24M02", 0x2FFFF, 0x52, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.offset));
        // Dereferenced without a check, because every name in the table is expected to be found.
        const mem::EepromPart part = *mem::FindPart(c.part);
        const mem::BusAddress a = mem::AddressOf(part, 0x50, c.offset);
        EXPECT_EQ(a.device7, c.device7);
        EXPECT_EQ(a.addressBytes[0], c.high);
        // One-byte parts carry only the first address byte, so the second is compared only when
        // the part has two.
        if (part.addressBytes == 2) EXPECT_EQ(a.addressBytes[1], c.low);
    }
    // The lookup ignores letter case: the lower-case name finds the 131072-byte part.
    EXPECT_EQ(mem::FindPart("24c1024")->size, 131072u);
    // An unknown name gives an empty result that tests false.
    EXPECT_FALSE(mem::FindPart("24C3"));
}

TEST(EepromParts, CustomGeometryAndAddressChecks) {
    // A 2048-byte part with one address byte: 2048 / 256 gives 8 blocks, whose numbers need the
    // mask 0x07.
    const mem::EepromPart custom = mem::CustomPart(2048, 1, 16);
    EXPECT_EQ(custom.Blocks(), 8u);
    EXPECT_EQ(custom.BlockMask(), 0x07);
    // Each pair is a size and a page size that are expected to be refused: 4096 bytes, a zero
    // size, a 12-byte page, and a 512-byte page on a 256-byte part.
    const std::pair<std::uint32_t, std::uint32_t> refused[] = {{4096, 16}, {0, 16}, {256, 12}, {256, 512}};
    for (const auto& [size, page] : refused) EXPECT_THROW(mem::CustomPart(size, 1, page), PlatformError) << size;
    EXPECT_THROW(mem::CustomPart(256, 3, 8), PlatformError);

    // The 24C16 fills its three low device-address bits with block numbers, so only 0x50 is
    // accepted and 0x51 below is refused.
    EXPECT_NO_THROW(mem::CheckDeviceAddress(*mem::FindPart("24C16"), 0x50));
    EXPECT_NO_THROW(mem::CheckDeviceAddress(*mem::FindPart("24C256"), 0x57));
    EXPECT_NO_THROW(mem::CheckDeviceAddress(*mem::FindPart("24LC515"), 0x53));
    // The 24LC515 sets bit 2 of the device address for its upper half (0x8001 went to 0x54 above),
    // so 0x54 is refused as a base while 0x53 is accepted.
    EXPECT_THROW(mem::CheckDeviceAddress(*mem::FindPart("24LC515"), 0x54), PlatformError);
    EXPECT_THROW(mem::CheckDeviceAddress(*mem::FindPart("24C16"), 0x51), PlatformError);
    EXPECT_THROW(mem::CheckDeviceAddress(*mem::FindPart("24C02"), 0x78), PlatformError);
}

}  // namespace
