#pragma once
// The HID platform on Windows: HID.DLL, loaded at run time and bound by name,
// the device set-up library for the list of HID interfaces, and the kernel's
// file calls for opening them. An interface carries the board's IDs when its
// device path contains "vid_16c0&pid_05dc" (lower case, as Windows writes it).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#ifndef NOMINMAX  // libstdc++ for MinGW may have set it already
#define NOMINMAX
#endif
#endif
#include <windows.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "device/HidPlatform.h"

namespace device {

// The device-path text that marks an interface of the board.
inline constexpr const char* BoardPathIds = "vid_16c0&pid_05dc";

class WinHidPlatform : public HidPlatform {
public:
    // The HID class library's entry points, as documented for HID.DLL.
    using GetHidGuidFn = void(WINAPI*)(GUID* hidGuid);
    using GetStringFn = BOOLEAN(WINAPI*)(HANDLE device, PVOID buffer, ULONG bufferLength);
    using FeatureFn = BOOLEAN(WINAPI*)(HANDLE device, PVOID reportBuffer, ULONG reportBufferLength);

    // Loads the library (HID.DLL unless a test names another) and binds its
    // five entry points by name. A library that won't load leaves every entry
    // point null and the GUID all zero; a missing name leaves its entry point
    // null. Calls through a null entry point fail instead of being made.
    explicit WinHidPlatform(const char* libraryName = "HID.DLL");

    std::vector<std::string> ListInterfaces() override;
    bool CarriesBoardIds(const std::string& path) override;
    HidHandle Open(const std::string& path) override;
    bool ManufacturerString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) override;
    bool ProductString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) override;
    bool SetFeature(HidHandle h, const unsigned char* report, std::size_t length) override;
    bool GetFeature(HidHandle h, unsigned char* report, std::size_t length) override;
    void Close(HidHandle h) override;
    std::string LastExchangeError() const override { return lastExchangeError_; }
    // The interface at this path is still present and active: looked up by
    // its path in the set-up library, without listing the others or opening
    // it. Windows paths carry the device instance, so a path never passes
    // to another device. False when the set-up library can't answer (Wine's
    // does not open interfaces by path): the lookup then lists again.
    bool StillPresent(const std::string& path) override;

    // One interface's device path, or empty when the set-up library can't
    // give it.
    static std::string DevicePathOf(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData);

    // Interface class of HID devices; all zero until HidD_GetHidGuid fills it.
    GUID HidGuid{};
    // The library as loaded; null when loading failed. It stays loaded until
    // the process ends.
    HMODULE HidModule = nullptr;
    GetHidGuidFn HidD_GetHidGuid = nullptr;
    GetStringFn HidD_GetManufacturerString = nullptr;
    GetStringFn HidD_GetProductString = nullptr;
    FeatureFn HidD_GetFeature = nullptr;
    FeatureFn HidD_SetFeature = nullptr;

private:
    std::string lastExchangeError_;
};

}  // namespace device
