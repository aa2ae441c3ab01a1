// The icon exporter reaching the HID access library.
#include "device/HidLib.h"
