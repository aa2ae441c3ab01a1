// Core reaching into the device layer, written with angle brackets.
#include <device/HidLib.h>
