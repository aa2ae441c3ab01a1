#include "WinHidPlatform.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "device/NativePlatform.h"

namespace device {

namespace {

static_assert(sizeof(wchar_t) == sizeof(WCHAR), "USB strings are read straight into wchar_t buffers");

// GetProcAddress hands back a generic function pointer; going through
// void(*)(void) converts it to the entry point's own type without a warning.
template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

HANDLE Native(HidHandle h) { return static_cast<HANDLE>(h); }

bool FitsInUlong(std::size_t n) { return n <= std::numeric_limits<ULONG>::max(); }

// The system's words for an error code, in English where the system has
// them, starting in lower case and without the closing full stop.
std::string SystemErrorText(DWORD code) {
    if (code == 0) return {};
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    if (n == 0)
        n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == '.' || s.back() == ' ')) s.pop_back();
    if (s.empty()) return "error " + std::to_string(code);
    if (s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

}  // namespace

WinHidPlatform::WinHidPlatform(const char* libraryName) {
    HidModule = LoadLibraryA(libraryName);
    if (HidModule == nullptr) return;
    HidD_GetHidGuid = Bind<GetHidGuidFn>(HidModule, "HidD_GetHidGuid");
    HidD_GetManufacturerString = Bind<GetStringFn>(HidModule, "HidD_GetManufacturerString");
    HidD_GetProductString = Bind<GetStringFn>(HidModule, "HidD_GetProductString");
    HidD_GetFeature = Bind<FeatureFn>(HidModule, "HidD_GetFeature");
    HidD_SetFeature = Bind<FeatureFn>(HidModule, "HidD_SetFeature");
    if (HidD_GetHidGuid != nullptr) HidD_GetHidGuid(&HidGuid);
}

std::vector<std::string> WinHidPlatform::ListInterfaces() {
    std::vector<std::string> paths;
    HDEVINFO set = SetupDiGetClassDevsA(&HidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &HidGuid, i, &interfaceData); ++i) {
        paths.push_back(DevicePathOf(set, &interfaceData));
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

std::string WinHidPlatform::DevicePathOf(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData) {
    DWORD required = 0;
    if (SetupDiGetDeviceInterfaceDetailA(set, interfaceData, nullptr, 0, &required, nullptr)) return {};

    // The buffer must at least hold the size field and one character of path;
    // anything smaller means the size query itself failed.
    constexpr std::size_t pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    if (required <= pathOffset) return {};

    std::unique_ptr<unsigned char[]> buffer(new unsigned char[required]());
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.get());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, interfaceData, detail, required, nullptr, nullptr)) return {};

    // Bounded by the buffer in case the text comes back unterminated.
    const char* text = reinterpret_cast<const char*>(buffer.get() + pathOffset);
    const std::size_t room = required - pathOffset;
    return std::string(text, strnlen(text, room));
}

bool WinHidPlatform::StillPresent(const std::string& path) {
    if (path.empty()) return false;
    HDEVINFO set = SetupDiCreateDeviceInfoList(&HidGuid, nullptr);
    if (set == INVALID_HANDLE_VALUE) return false;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    // The wide entry point: the narrow one is a stub in some set-up
    // libraries. Device paths are ASCII.
    const std::wstring widePath(path.begin(), path.end());
    const bool present = SetupDiOpenDeviceInterfaceW(set, widePath.c_str(), 0, &interfaceData) != FALSE &&
                         (interfaceData.Flags & SPINT_ACTIVE) != 0;
    SetupDiDestroyDeviceInfoList(set);
    return present;
}

bool WinHidPlatform::CarriesBoardIds(const std::string& path) { return path.find(BoardPathIds) != std::string::npos; }

HidHandle WinHidPlatform::Open(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // CreateFileA never succeeds with a null handle, so nullptr stays free to
    // mean failure.
    return h;
}

bool WinHidPlatform::ManufacturerString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    if (HidD_GetManufacturerString == nullptr || !FitsInUlong(bufferBytes)) return false;
    return HidD_GetManufacturerString(Native(h), buffer, static_cast<ULONG>(bufferBytes)) != FALSE;
}

bool WinHidPlatform::ProductString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    if (HidD_GetProductString == nullptr || !FitsInUlong(bufferBytes)) return false;
    return HidD_GetProductString(Native(h), buffer, static_cast<ULONG>(bufferBytes)) != FALSE;
}

bool WinHidPlatform::SetFeature(HidHandle h, const unsigned char* report, std::size_t length) {
    if (HidD_SetFeature == nullptr || !FitsInUlong(length)) return false;
    // The entry point takes a writable buffer; hand it a copy.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[length]);
    std::memcpy(copy.get(), report, length);
    if (HidD_SetFeature(Native(h), copy.get(), static_cast<ULONG>(length)) != FALSE) return true;
    lastExchangeError_ = SystemErrorText(GetLastError());
    return false;
}

bool WinHidPlatform::GetFeature(HidHandle h, unsigned char* report, std::size_t length) {
    if (HidD_GetFeature == nullptr || !FitsInUlong(length)) return false;
    if (HidD_GetFeature(Native(h), report, static_cast<ULONG>(length)) != FALSE) return true;
    lastExchangeError_ = SystemErrorText(GetLastError());
    return false;
}

void WinHidPlatform::Close(HidHandle h) {
    if (h != nullptr) CloseHandle(Native(h));
}

std::shared_ptr<HidPlatform> MakeNativePlatform() { return std::make_shared<WinHidPlatform>(); }

}  // namespace device
