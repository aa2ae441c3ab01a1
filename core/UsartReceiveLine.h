#pragma once
// The line the USART receive pane gets for one received byte.

#include <string>

// hexView false: the byte as one character of the program's code page, with
// the control characters 0x00..0x1F and 0x7F shown as their Unicode control
// pictures (U+2400 + code, U+2421) so that every line is visible and holds
// exactly one character. hexView true: two upper-case hex digits ("0A", "FF").
std::u16string UsartReceiveLine(unsigned char value, bool hexView);
