// The Windows HID platform on its own: binding HID.DLL, walking the set-up
// library, opening interfaces, and what happens when the library is missing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TempFile.h"
#include "Wine.h"
#include "device/windows/WinHidPlatform.h"

using device::WinHidPlatform;

namespace {

// The documented interface class of HID devices.
constexpr GUID HidClassGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

bool IsZero(const GUID& g) {
    static const GUID zero{};
    return std::memcmp(&g, &zero, sizeof g) == 0;
}

bool Same(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Text and report are pre-filled with markers, so any write by a call through a null entry point
// would show in the last two checks.
void ExpectEveryCallFails(WinHidPlatform& platform, device::HidHandle h) {
    wchar_t text[250];
    std::wmemset(text, L'x', 250);
    unsigned char report[11];
    std::memset(report, 0xA5, sizeof report);
    EXPECT_FALSE(platform.ManufacturerString(h, text, sizeof text));
    EXPECT_FALSE(platform.ProductString(h, text, sizeof text));
    EXPECT_FALSE(platform.SetFeature(h, report, sizeof report));
    EXPECT_FALSE(platform.GetFeature(h, report, sizeof report));
    EXPECT_EQ(text[0], L'x') << "a string query without an entry point must not touch the buffer";
    EXPECT_EQ(report[0], 0xA5) << "a feature read without an entry point must not touch the buffer";
}

}  // namespace

// The default constructor binds HID.DLL, and the GUID it reports must be the documented HID class.
TEST(WinHidPlatform, BindsAllFiveEntryPointsOfHidDll) {
    WinHidPlatform platform;
    ASSERT_NE(platform.HidModule, nullptr);
    EXPECT_NE(platform.HidD_GetHidGuid, nullptr);
    EXPECT_NE(platform.HidD_GetManufacturerString, nullptr);
    EXPECT_NE(platform.HidD_GetProductString, nullptr);
    EXPECT_NE(platform.HidD_GetFeature, nullptr);
    EXPECT_NE(platform.HidD_SetFeature, nullptr);
    EXPECT_TRUE(Same(platform.HidGuid, HidClassGuid));
}

// Opening a plain file does not need HID.DLL, so the test can check that the calls fail even with
// a live handle.
TEST(WinHidPlatform, MissingLibraryLeavesEverythingNullAndEveryCallFails) {
    WinHidPlatform platform("velquor-no-such-library.dll");
    EXPECT_EQ(platform.HidModule, nullptr);
    EXPECT_EQ(platform.HidD_GetHidGuid, nullptr);
    EXPECT_EQ(platform.HidD_GetManufacturerString, nullptr);
    EXPECT_EQ(platform.HidD_GetProductString, nullptr);
    EXPECT_EQ(platform.HidD_GetFeature, nullptr);
    EXPECT_EQ(platform.HidD_SetFeature, nullptr);
    EXPECT_TRUE(IsZero(platform.HidGuid));
    EXPECT_TRUE(platform.ListInterfaces().empty());
    EXPECT_EQ(platform.Open(""), nullptr);

    // Even with a handle that opened, nothing is called through a null entry point.
    TempFile file;
    ASSERT_FALSE(file.Path().empty());
    device::HidHandle h = platform.Open(file.Path());
    ASSERT_NE(h, nullptr);
    ExpectEveryCallFails(platform, h);
    platform.Close(h);
}

TEST(WinHidPlatform, LibraryWithoutTheEntryPointsBindsNothing) {
    // KERNEL32.DLL loads but exports none of the five names, so the module is held while every
    // entry point stays null.
    WinHidPlatform platform("KERNEL32.DLL");
    EXPECT_NE(platform.HidModule, nullptr);
    EXPECT_EQ(platform.HidD_GetHidGuid, nullptr);
    EXPECT_EQ(platform.HidD_GetManufacturerString, nullptr);
    EXPECT_EQ(platform.HidD_GetProductString, nullptr);
    EXPECT_EQ(platform.HidD_GetFeature, nullptr);
    EXPECT_EQ(platform.HidD_SetFeature, nullptr);
    EXPECT_TRUE(IsZero(platform.HidGuid));
    EXPECT_TRUE(platform.ListInterfaces().empty());

    TempFile file;
    device::HidHandle h = platform.Open(file.Path());
    ASSERT_NE(h, nullptr);
    ExpectEveryCallFails(platform, h);
    platform.Close(h);
}

TEST(WinHidPlatform, LibraryWithOnlyTheGuidEntryPointFillsTheGuidAndFailsTheRest) {
    WinHidPlatform platform("fakehid_guid_only.dll");
    ASSERT_NE(platform.HidModule, nullptr) << "fakehid_guid_only.dll belongs beside the test program";
    EXPECT_NE(platform.HidD_GetHidGuid, nullptr);
    EXPECT_EQ(platform.HidD_GetManufacturerString, nullptr);
    EXPECT_EQ(platform.HidD_GetProductString, nullptr);
    EXPECT_EQ(platform.HidD_GetFeature, nullptr);
    EXPECT_EQ(platform.HidD_SetFeature, nullptr);
    EXPECT_FALSE(IsZero(platform.HidGuid));
    EXPECT_FALSE(Same(platform.HidGuid, HidClassGuid));
    EXPECT_TRUE(platform.ListInterfaces().empty()) << "no interface belongs to the stand-in's class";

    TempFile file;
    device::HidHandle h = platform.Open(file.Path());
    ASSERT_NE(h, nullptr);
    ExpectEveryCallFails(platform, h);
    platform.Close(h);
}

TEST(WinHidPlatform, BoardIdsAreFoundInThePathInLowerCaseOnly) {
    struct Case {
        const char* path;
        bool carries;
    };
    // The cases show a case-sensitive search for "vid_16c0&pid_05dc". An "&mi_00" after it still
    // matches, while upper-case letters, another product id or a '#' between the two parts do not.
    const Case cases[] = {
        {R"(\\?\hid#vid_16c0&pid_05dc#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", true},
        {R"(\\?\hid#vid_16c0&pid_05dc&mi_00#8&2f0e1d3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", true},
        {"vid_16c0&pid_05dc", true},
        {R"(\\?\HID#VID_16C0&PID_05DC#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", false},
        {R"(\\?\hid#Vid_16c0&Pid_05dc#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", false},
        {R"(\\?\hid#vid_16C0&pid_05DC#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", false},
        {R"(\\?\hid#vid_16c0&pid_05dd#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", false},
        {R"(\\?\hid#vid_16c0#pid_05dc#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", false},
        {R"(\\?\hid#vid_845e&pid_0001#1&2d595ca7&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", false},
        {"", false},
    };
    WinHidPlatform platform;
    for (const Case& c : cases) EXPECT_EQ(platform.CarriesBoardIds(c.path), c.carries) << c.path;
}

TEST(WinHidPlatform, ListsTheHidInterfacesThePlatformOffers) {
    WinHidPlatform platform;
    const std::vector<std::string> paths = platform.ListInterfaces();
    ASSERT_GE(paths.size(), 1u) << "Wine offers a virtual HID mouse and keyboard";
    int opened = 0;
    // Every listed path is non-empty and none carries the board ids. Each one that opens must name
    // a non-empty maker.
    for (const std::string& path : paths) {
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(platform.CarriesBoardIds(path)) << path;
        device::HidHandle h = platform.Open(path);
        if (h == nullptr) continue;
        ++opened;
        wchar_t text[250] = {};
        EXPECT_TRUE(platform.ManufacturerString(h, text, sizeof text)) << path;
        EXPECT_NE(text[0], L'\0') << path;
        platform.Close(h);
    }
    // As in the library test, when no interface opens outside Wine the test is skipped.
    if (opened == 0 && !RunningUnderWine()) GTEST_SKIP() << "every HID interface here is held by the system";
    EXPECT_GE(opened, 1) << "at least one interface opens and names its maker";
    EXPECT_EQ(platform.ListInterfaces(), paths) << "a second walk gives the same interfaces in the same order";
}

TEST(WinHidPlatform, OpensForReadingOnlyExistingUnsharedFiles) {
    WinHidPlatform platform;
    // Open needs an existing file, never creates one, and opens it read-only and unshared.
    EXPECT_EQ(platform.Open(""), nullptr);

    TempFile file;
    ASSERT_FALSE(file.Path().empty());
    const std::string missing = file.Path() + ".absent";
    EXPECT_EQ(platform.Open(missing), nullptr);
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES) << "opening must never create";

    device::HidHandle h = platform.Open(file.Path());
    ASSERT_NE(h, nullptr);
    // Read access only: writing through the handle is refused.
    OVERLAPPED overlapped{};
    // The OVERLAPPED with its own event keeps WriteFile well formed whether or not the handle was
    // opened for overlapped I/O.
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const char byte = 'x';
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(static_cast<HANDLE>(h), &byte, 1, &written, &overlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(overlapped.hEvent);
    // Not shared: a second open while the first is held fails.
    EXPECT_EQ(platform.Open(file.Path()), nullptr);
    platform.Close(h);
    // Closed again: the file opens anew.
    h = platform.Open(file.Path());
    EXPECT_NE(h, nullptr);
    platform.Close(h);
}

TEST(WinHidPlatform, DevicePathOfAnUnusableSetIsEmpty) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // An invalid device information set yields an empty path rather than an error.
    EXPECT_EQ(WinHidPlatform::DevicePathOf(INVALID_HANDLE_VALUE, &data), "");
}

TEST(WinHidPlatform, PresenceCheckSaysNoForWhatIsNotAPresentInterface) {
    // Wine's set-up library cannot open an interface by its path, so only
    // the negative answers are checked here; a false answer for a present
    // interface costs the lookup a listing, nothing more.
    WinHidPlatform platform;
    // An empty path is never present.
    EXPECT_FALSE(platform.StillPresent(""));
    EXPECT_FALSE(platform.StillPresent("\\\\?\\hid#vid_16c0&pid_05dc#0&0&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}"))
        << "no such interface";
    TempFile file;
    // A plain file path also answers no.
    ASSERT_FALSE(file.Path().empty());
    EXPECT_FALSE(platform.StillPresent(file.Path())) << "a file is not a HID interface";
}
