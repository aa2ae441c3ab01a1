#pragma once
// Board lookup: selects the first listed device whose description is the
// board's identity ("<manufacturer> Ostrand").

#include <string>

#include "HIDLibrary.h"
#include "dataexchange.h"

// The board's USB manufacturer string.
inline constexpr const char* ManufacturerText = "velquor@example.org";
inline constexpr const char* ProductText = "Ostrand";

std::string DeviceIdentity();

// On the given library; true when the board is found and selected.
bool FindDevice(HIDLibrary<dataexchange_t>& lib);

// On the global HidLib.
bool FindDevice();
