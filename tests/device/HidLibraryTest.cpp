/*
 * Tests the raw HID library on the simulated platform. Enumeration counts every interface but
 * lists and opens only those with the board's IDs, building one description per path. SelectDevice
 * enumerates only for an index not yet listed. SendRecord and ReceiveRecord open the selected path
 * for each exchange, report to an optional observer and close again. UsePlatform drops everything
 * learned from the old platform.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SimFixture.h"
#include "device/FindDevice.h"

namespace {

using HidLibraryTest = SimLibraryTest;

// The bytes are all distinct and nonzero, so a record left untouched can be told from one that was
// zeroed.
const dataexchange_t Pattern{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};

// 3 + 1 + 2 + 1 interfaces are counted, giving 7. Only /dev/hidraw3 is listed and opened, and no
// handle stays open afterwards.
TEST_F(HidLibraryTest, EnumerateCountsEveryInterfaceButListsOnlyBoardIds) {
    AddForeign(3);
    AddBoardIds("/dev/hidraw3", ManufacturerText, ProductText);
    AddForeign(2);
    sim::SimInterface unreadable;
    unreadable.path = "/dev/hidraw9";
    unreadable.vendorId = device::BoardVendorId;
    unreadable.productId = device::BoardProductId;
    unreadable.pathQueryFails = true;  // counted, never listed
    platform->Add(unreadable);

    EXPECT_EQ(lib.Enumerate(), 7);
    EXPECT_EQ(lib.DevicePaths, std::vector<std::string>{"/dev/hidraw3"});
    EXPECT_EQ(lib.DeviceNames.size(), 1u);
    EXPECT_EQ(platform->Opens(), 1u) << "only devices with the board's IDs are opened";
    EXPECT_EQ(platform->OpenHandles(), 0u);
}

// The description is manufacturer, a space, then product. A two-character manufacturer such as
// "AB" gives just "AB", while "ABC" gives "ABC Product". An empty manufacturer gives "". An empty
// product keeps the trailing space, and a failed open gives "Unknown device".
TEST_F(HidLibraryTest, DescriptionsFollowTheStringsOrTheFailedOpen) {
    struct Case {
        const char* manufacturer;
        const char* product;
        bool openable;
        const char* description;
    };
    const Case cases[] = {
        {"velquor@example.org", "Ostrand", true, "velquor@example.org Ostrand"},
        {"AB", "Product", true, "AB"},
        {"ABC", "Product", true, "ABC Product"},
        {"", "Product", true, ""},
        {"Maker", "", true, "Maker "},
        {"velquor@example.org", "Ostrand", false, "Unknown device"},
        {"Caf\xE9 Co", "X", true, "Caf? Co X"},  // outside ASCII: a question mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto p = std::make_shared<sim::SimPlatform>();
        sim::SimInterface iface;
        iface.path = "/dev/hidraw0";
        iface.vendorId = device::BoardVendorId;
        iface.productId = device::BoardProductId;
        iface.manufacturer = c.manufacturer;
        iface.product = c.product;
        iface.openable = c.openable;
        p->Add(iface);
        HIDLibrary<dataexchange_t> l(p);
        // Selection succeeds even for the unopenable case, since listing depends only on the IDs.
        ASSERT_TRUE(l.SelectDevice(0));
        EXPECT_EQ(l.DeviceName(), c.description);
    }
}

// Each 400-character string is cut to WideBufferBytes / sizeof(wchar_t) - 1 characters, which
// leaves room for the terminator.
TEST_F(HidLibraryTest, OverlongStringsAreCutAtTheBuffer) {
    AddBoardIds("/dev/hidraw0", std::string(400, 'M'), std::string(400, 'P'));
    ASSERT_TRUE(lib.SelectDevice(0));
    const std::string name = lib.DeviceName();
    const std::size_t chars = HIDLibrary<dataexchange_t>::WideBufferBytes / sizeof(wchar_t) - 1;
    EXPECT_EQ(name, std::string(chars, 'M') + ' ' + std::string(chars, 'P'));
}

// Index 0 with no board-ID device enumerates once and fails, leaving the selection empty. Once a
// device is added, index 0 enumerates again and selects it. Index 0 a third time is already
// listed, so it does not enumerate. Index 1 enumerates, fails, and keeps /dev/hidraw5 selected.
TEST_F(HidLibraryTest, SelectDeviceEnumeratesOnceAndFailsPastTheEndKeepingTheSelection) {
    AddForeign(2);
    EXPECT_FALSE(lib.SelectDevice(0));
    EXPECT_EQ(platform->Enumerations(), 1u);
    EXPECT_EQ(lib.CurrentPath, "");

    AddBoardIds("/dev/hidraw5", "Other", "Thing");
    EXPECT_TRUE(lib.SelectDevice(0));
    EXPECT_EQ(platform->Enumerations(), 2u);
    EXPECT_EQ(lib.CurrentPath, "/dev/hidraw5");
    EXPECT_TRUE(lib.SelectDevice(0)) << "already listed: no enumeration";
    EXPECT_EQ(platform->Enumerations(), 2u);

    EXPECT_FALSE(lib.SelectDevice(1));
    EXPECT_EQ(platform->Enumerations(), 3u);
    EXPECT_EQ(lib.CurrentPath, "/dev/hidraw5");
    EXPECT_FALSE(lib.SelectDevice(~0u)) << "the largest index is past the end too";
    EXPECT_EQ(lib.CurrentPath, "/dev/hidraw5");
}

// Re-enumeration removes the path from DevicePaths only. Its description and the selection stay,
// so DeviceName still answers.
TEST_F(HidLibraryTest, UnpluggedDeviceLeavesTheListButKeepsItsDescriptionAndSelection) {
    const auto board = AddBoardIds("/dev/hidraw1", ManufacturerText, ProductText);
    ASSERT_TRUE(lib.SelectDevice(0));
    platform->Unplug(board);
    EXPECT_EQ(lib.Enumerate(), 0);
    EXPECT_TRUE(lib.DevicePaths.empty());
    EXPECT_EQ(lib.DeviceNames.at("/dev/hidraw1"), "velquor@example.org Ostrand");
    EXPECT_EQ(lib.CurrentPath, "/dev/hidraw1");
    EXPECT_EQ(lib.DeviceName(), "velquor@example.org Ostrand");
}

// With nothing selected the name is looked up for the empty path, and that lookup leaves an empty
// entry behind.
TEST_F(HidLibraryTest, DeviceNameBeforeAnySelectionIsEmpty) {
    AddBoardIds("/dev/hidraw1", ManufacturerText, ProductText);
    lib.Enumerate();
    EXPECT_EQ(lib.DeviceName(), "");
    EXPECT_EQ(lib.DeviceNames.count(""), 1u) << "an empty entry is made for the empty path";
}

// The board sees exactly the ten record bytes in one report, and the device is closed again after
// the exchange.
TEST_F(HidLibraryTest, SendRecordWritesReportIdZeroThenTheRecord) {
    auto board = std::make_shared<sim::SimBoard>();
    AddBoardIds("/dev/hidraw1", ManufacturerText, ProductText, board);
    ASSERT_TRUE(lib.SelectDevice(0));
    dataexchange_t r = Pattern;
    EXPECT_TRUE(lib.SendRecord(&r));
    ASSERT_EQ(board->Written().size(), 1u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(board->Written()[0][i], Pattern[i]);
    EXPECT_EQ(platform->OpenHandles(), 0u) << "every exchange closes the device";
}

// Walks the failure modes in turn: no selection, an unopenable device, a failed set-feature, a
// failed get-feature and an unplugged device. Only the failed get-feature changes the record,
// zeroing it. Every other failure leaves Pattern intact.
TEST_F(HidLibraryTest, FailuresOfSendAndReceive) {
    const auto i = AddBoardIds("/dev/hidraw1", ManufacturerText, ProductText);
    dataexchange_t r = Pattern;

    // Nothing selected: the open of the empty path fails.
    EXPECT_FALSE(lib.SendRecord(&r));
    EXPECT_FALSE(lib.ReceiveRecord(&r));
    EXPECT_EQ(0, std::memcmp(&r, &Pattern, sizeof r)) << "a failed open leaves the record untouched";

    ASSERT_TRUE(lib.SelectDevice(0));
    platform->Interface(i).openable = false;
    EXPECT_FALSE(lib.SendRecord(&r));
    EXPECT_FALSE(lib.ReceiveRecord(&r));
    EXPECT_EQ(0, std::memcmp(&r, &Pattern, sizeof r));

    platform->Interface(i).openable = true;
    platform->Interface(i).failSetFeature = true;
    EXPECT_FALSE(lib.SendRecord(&r));
    EXPECT_EQ(0, std::memcmp(&r, &Pattern, sizeof r));

    platform->Interface(i).failGetFeature = true;
    EXPECT_FALSE(lib.ReceiveRecord(&r));
    // Value-initialised, so all ten bytes are zero.
    const dataexchange_t zero{};
    EXPECT_EQ(0, std::memcmp(&r, &zero, sizeof r)) << "a failed request leaves all ten bytes zero";

    platform->Unplug(i);
    r = Pattern;
    EXPECT_FALSE(lib.ReceiveRecord(&r));
    EXPECT_EQ(0, std::memcmp(&r, &Pattern, sizeof r)) << "the device is gone: the open fails";
    EXPECT_EQ(platform->OpenHandles(), 0u);
}

TEST_F(HidLibraryTest, ObserverSeesEveryExchangeWithItsResult) {
    AddBoardIds("/dev/hidraw1", ManufacturerText, ProductText);
    std::vector<std::pair<char, bool>> seen;
    // The observer gets the direction ('W' or 'R'), the record and whether the exchange succeeded.
    // It is called for failed exchanges too.
    lib.SetExchangeObserver([&seen](char d, const dataexchange_t&, bool ok) { seen.emplace_back(d, ok); });
    dataexchange_t r = Pattern;
    lib.SendRecord(&r);  // nothing selected yet
    ASSERT_TRUE(lib.SelectDevice(0));
    lib.SendRecord(&r);
    lib.ReceiveRecord(&r);
    EXPECT_EQ(seen, (std::vector<std::pair<char, bool>>{{'W', false}, {'W', true}, {'R', true}}));
}

// After the swap, paths, descriptions and selection are all empty, even though a device had been
// selected.
TEST_F(HidLibraryTest, UsePlatformForgetsWhatTheOldOneTaught) {
    AddBoardIds("/dev/hidraw1", ManufacturerText, ProductText);
    ASSERT_TRUE(lib.SelectDevice(0));
    lib.UsePlatform(std::make_shared<sim::SimPlatform>());
    EXPECT_TRUE(lib.DevicePaths.empty());
    EXPECT_TRUE(lib.DeviceNames.empty());
    EXPECT_EQ(lib.CurrentPath, "");
}

}  // namespace
