#pragma once
// The program's one device object, constructed during static initialisation
// with the native platform. Demo mode and tests hand it another platform with
// HidLib.UsePlatform(...) instead of making a second object.

#include "HIDLibrary.h"
#include "dataexchange.h"

extern HIDLibrary<dataexchange_t> HidLib;
