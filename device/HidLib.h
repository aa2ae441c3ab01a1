#pragma once
// The program's one device object, constructed during static initialisation
// with the native platform. Demo mode and tests hand it another platform with
// HidLib.UsePlatform(...) instead of making a second object. Its exchanges
// are guarded: records go only to the board the last lookup identified.

#include "HIDLibrary.h"
#include "core/Record.h"

extern HIDLibrary<dataexchange_t> HidLib;
