#pragma once
// The window's BoardLink: records go through the program's HID device object
// (HidLib), with its guard and trace, exactly as a direct call would send them.
//
// The window does not look at whether a sequence went through: a board that
// missed a message is found gone by the next lookup of a handler, the poller
// or the connection monitor, which stops every bus (TForm1::BoardGone). Its
// handlers discard sequence results on purpose, saying so where they do.

#include "core/BoardLink.h"

BoardLink& HidBoardLink();
