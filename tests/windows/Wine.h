#pragma once
// Whether the tests run under Wine, whose virtual HID mouse and keyboard
// open freely; on Windows itself the system holds such devices exclusively.

#include "device/windows/WinHidPlatform.h"

inline bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
