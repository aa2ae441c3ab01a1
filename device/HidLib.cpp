#include "HidLib.h"

HIDLibrary<dataexchange_t> HidLib;
