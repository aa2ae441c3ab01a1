#pragma once
// Board lookup: selects the first listed device whose description is the
// board's identity ("<manufacturer> Ostrand").
//
// The lookup remembers the board it identified: while the platform reports no
// device change (or, on a platform that does not watch, while the board's
// path is still present), later lookups answer true without listing or
// opening anything. Without a board, the interfaces are listed again only
// after a device change or once RelistPause has passed since it last missed.

#include <chrono>
#include <string>

#include "HIDLibrary.h"
#include "core/Record.h"

// The board's USB manufacturer string.
inline constexpr const char* ManufacturerText = "velquor@example.org";
inline constexpr const char* ProductText = "Ostrand";

// How long a lookup without a board answers false from memory before it
// lists the interfaces again (a device change cuts it short).
inline constexpr std::chrono::milliseconds RelistPause{500};

std::string DeviceIdentity();

// On the given library; true when the board is found and selected.
bool FindDevice(HIDLibrary<dataexchange_t>& lib);

// On the global HidLib.
bool FindDevice();
