#pragma once
// The program's single-byte code page: Windows-1251 on Linux and other
// systems (logs stay readable by the Windows program), the system's ANSI code
// page on Windows. Used for text sent over the USART, the USART character
// view and the log files. Plain functions, no Qt. The tables below describe
// Windows-1251; on Windows the system's conversion decides.

#include <string>
#include <string_view>

// UTF-16 text to code-page bytes, one byte per character. A character the code
// page cannot represent becomes '?'; a surrogate pair is one character and
// becomes one '?', and so does a lone surrogate.
std::string EncodeCp1251(std::u16string_view text);

// One code-page byte to its UTF-16 character. Bytes below 0x80 are ASCII
// (control characters included, as themselves). The one byte the code page
// leaves undefined, 0x98, maps to U+0098, so every byte survives a
// decode/encode round trip.
char16_t DecodeCp1251(unsigned char byte);
