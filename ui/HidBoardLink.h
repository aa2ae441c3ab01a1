#pragma once
// The window's BoardLink: records go through the program's HID device object
// (HidLib), with its guard and trace, exactly as a direct call would send them.

#include "core/BoardLink.h"

BoardLink& HidBoardLink();
