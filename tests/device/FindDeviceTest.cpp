/*
 * Tests the board lookup on the simulated platform. A match needs the board's vendor and product
 * IDs, exact manufacturer and product strings, and a device that opens. The tests also check what
 * selection and remembered descriptions a lookup leaves behind after a hit, a miss, an unplug or a
 * failed open, and how many enumerations a lookup costs.
 */
#include <gtest/gtest.h>

#include "SimFixture.h"
#include "device/FindDevice.h"

namespace {

using FindDeviceTest = SimLibraryTest;

// The identity is the manufacturer and product joined by one space.
TEST_F(FindDeviceTest, IdentityIsManufacturerBlankProduct) {
    EXPECT_EQ(DeviceIdentity(), "velquor@example.org Ostrand");
}

// The first board-ID device has the wrong manufacturer, so the walk has to go on to the next one.
TEST_F(FindDeviceTest, ChoosesTheSecondBoardIdDeviceWhenOnlyItHasTheStrings) {
    AddForeign(2);
    AddBoardIds("/dev/hidraw2", "Someone else", "Ostrand");
    AddBoardIds("/dev/hidraw3", ManufacturerText, ProductText);
    EXPECT_TRUE(FindDevice(lib));
    EXPECT_EQ(lib.CurrentPath, "/dev/hidraw3");
}

// The comparison is case-sensitive and exact. No trimming, no prefix match ("ve") and no empty
// product is accepted.
TEST_F(FindDeviceTest, StringsMustMatchExactly) {
    struct Case {
        const char* manufacturer;
        const char* product;
    };
    const Case cases[] = {
        {"velquor@example.org", "ostrand"},
        {"velquor@example.org", "OSTRAND"},
        {"velquor@example.org", "Ostrand "},
        {"velquor@example.org ", "Ostrand"},
        {"Velquor@example.org", "Ostrand"},
        {"velquor@example.org", ""},
        {"ve", "Ostrand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.manufacturer) + "|" + c.product);
        // Each case gets a fresh platform and library, so its single interface is index 0.
        auto p = std::make_shared<sim::SimPlatform>();
        sim::SimInterface iface;
        iface.path = "/dev/hidraw0";
        iface.vendorId = device::BoardVendorId;
        iface.productId = device::BoardProductId;
        iface.manufacturer = c.manufacturer;
        iface.product = c.product;
        p->Add(iface);
        HIDLibrary<dataexchange_t> l(p);
        EXPECT_FALSE(FindDevice(l));
    }
}

TEST_F(FindDeviceTest, UnpluggedBoardIsNotFoundThoughItsNameIsRemembered) {
    AddForeign(1);
    const auto board = AddBoardIds("/dev/hidraw1", ManufacturerText, ProductText);
    ASSERT_TRUE(FindDevice(lib));
    platform->Unplug(board);
    EXPECT_FALSE(FindDevice(lib));
    // The description learned while the board was present outlives its removal.
    EXPECT_EQ(lib.DeviceNames.at("/dev/hidraw1"), DeviceIdentity());
    EXPECT_EQ(lib.CurrentPath, "") << "the remove event cleared the selection";

    platform->Replug(board);
    EXPECT_TRUE(FindDevice(lib));
}

// A device that cannot be opened gets the description "Unknown device" and never matches.
TEST_F(FindDeviceTest, BoardThatWontOpenIsNotFound) {
    const auto board = AddBoardIds("/dev/hidraw1", ManufacturerText, ProductText);
    platform->Interface(board).openable = false;
    EXPECT_FALSE(FindDevice(lib));
    EXPECT_EQ(lib.DeviceNames.at("/dev/hidraw1"), "Unknown device");
}

// A failed walk still moves the selection to the last board-ID device it tried, /dev/hidraw8, and
// drops the earlier one.
TEST_F(FindDeviceTest, FailedWalkLeavesTheLastDeviceItSelected) {
    AddForeign(3);
    AddBoardIds("/dev/hidraw7", "Other", "One");
    AddBoardIds("/dev/hidraw8", "Other", "Two");
    lib.CurrentPath = "/dev/earlier";
    EXPECT_FALSE(FindDevice(lib));
    EXPECT_EQ(lib.CurrentPath, "/dev/hidraw8");
}

// With no board-ID device listed, nothing is ever selected, so the earlier path survives.
TEST_F(FindDeviceTest, FailedWalkWithNothingSelectableKeepsThePreviousSelection) {
    AddForeign(4);
    lib.CurrentPath = "/dev/earlier";
    EXPECT_FALSE(FindDevice(lib));
    EXPECT_EQ(lib.CurrentPath, "/dev/earlier");
}

TEST_F(FindDeviceTest, EnumerationsPerLookup) {
    // With the board first: one enumeration. Without a match the walk stops
    // at the first index past the list once it has enumerated again, rather
    // than enumerating once more for every remaining interface.
    AddForeign(9);
    const auto board = AddBoardIds("/dev/hidraw9", ManufacturerText, ProductText);
    platform->ResetCounters();
    // The board is the only board-ID device, so one listing and one open are enough.
    ASSERT_TRUE(FindDevice(lib));
    EXPECT_EQ(platform->Enumerations(), 1u);
    EXPECT_EQ(platform->Opens(), 1u);

    platform->Unplug(board);
    platform->ResetCounters();
    ASSERT_FALSE(FindDevice(lib));
    // A miss costs two enumerations: the initial listing plus one more at the first index past the
    // list.
    EXPECT_EQ(platform->Enumerations(), 2u);
}

}  // namespace
