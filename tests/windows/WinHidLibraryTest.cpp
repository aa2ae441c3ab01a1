// The HID access library and the board lookup over the Windows platform, on
// a machine (Wine) whose HID interfaces are all foreign to the board.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "device/FindDevice.h"
#include "device/HidLib.h"
#include "Wine.h"
#include "device/windows/WinHidPlatform.h"

using device::WinHidPlatform;

namespace {

// Every byte is filled, so a later check can see whether a call wrote into the record.
dataexchange_t Filled(std::uint8_t value) {
    dataexchange_t r;
    std::fill(std::begin(r.byte), std::end(r.byte), value);
    return r;
}

bool AllBytes(const dataexchange_t& r, std::uint8_t value) {
    return std::all_of(std::begin(r.byte), std::end(r.byte), [value](std::uint8_t b) { return b == value; });
}

}  // namespace

// The program-wide HidLib runs over WinHidPlatform, and HID.DLL's SetFeature is bound.
TEST(WinHidLibrary, TheProgramsLibraryRunsOnTheWindowsPlatform) {
    auto* platform = dynamic_cast<WinHidPlatform*>(&HidLib.Platform());
    ASSERT_NE(platform, nullptr);
    EXPECT_NE(platform->HidModule, nullptr);
    EXPECT_NE(platform->HidD_SetFeature, nullptr);
}

// Enumerate counts every interface it examined, while DevicePaths and DeviceNames keep only board
// matches. With none listed, selection and lookup fail and CurrentPath stays empty.
TEST(WinHidLibrary, ExaminesEveryInterfaceButListsNoneWithoutTheBoard) {
    HIDLibrary<dataexchange_t> lib(std::make_shared<WinHidPlatform>());
    const int examined = lib.Enumerate();
    EXPECT_GE(examined, 1);
    EXPECT_TRUE(lib.DevicePaths.empty());
    EXPECT_TRUE(lib.DeviceNames.empty());

    EXPECT_FALSE(lib.SelectDevice(0));
    EXPECT_TRUE(lib.CurrentPath.empty());
    EXPECT_EQ(lib.DeviceName(), "");

    EXPECT_FALSE(FindDevice(lib));
    EXPECT_TRUE(lib.CurrentPath.empty());

    const dataexchange_t sent = Filled(0x11);
    // With an empty CurrentPath the open fails, so both exchanges return false.
    EXPECT_FALSE(lib.SendRecord(&sent));
    dataexchange_t received = Filled(0x5A);
    EXPECT_FALSE(lib.ReceiveRecord(&received));
    EXPECT_TRUE(AllBytes(received, 0x5A)) << "a failed open leaves the record alone";
}

TEST(WinHidLibrary, GlobalLookupFindsNoBoard) {
    EXPECT_FALSE(FindDevice());
    EXPECT_TRUE(HidLib.CurrentPath.empty());
    const dataexchange_t sent = Filled(0x22);
    EXPECT_FALSE(HidLib.SendRecord(&sent));
    dataexchange_t received = Filled(0x33);
    EXPECT_FALSE(HidLib.ReceiveRecord(&received));
}

TEST(WinHidLibrary, DeviceThatOpensButRejectsFeatureReportsFailsTheExchange) {
    auto platform = std::make_shared<WinHidPlatform>();
    std::string openable;
    for (const std::string& path : platform->ListInterfaces()) {
        if (device::HidHandle h = platform->Open(path)) {
            platform->Close(h);
            openable = path;
            break;
        }
    }
    // Outside Wine every interface may be held by the system, so the test is skipped there rather
    // than failed.
    if (openable.empty() && !RunningUnderWine()) GTEST_SKIP() << "every HID interface here is held by the system";
    ASSERT_FALSE(openable.empty()) << "Wine's virtual mouse and keyboard open";

    HIDLibrary<dataexchange_t> lib(platform);
    lib.CurrentPath = openable;
    const dataexchange_t sent = Filled(0x44);
    EXPECT_FALSE(lib.SendRecord(&sent));
    dataexchange_t received = Filled(0x77);
    EXPECT_FALSE(lib.ReceiveRecord(&received));
    // Unlike a failed open, a failed feature read still copies its zeroed report into the record.
    EXPECT_TRUE(AllBytes(received, 0)) << "the record receives the cleared report";
}
