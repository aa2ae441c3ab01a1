#pragma once
// The platform's text-to-integer conversion: optional leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$", "x"
// or "0x" (x in either case), and nothing after them. Anything else, the
// empty text and values outside 32 bits raise
// "'<text>' is not a valid integer value".

#include <cstdint>
#include <string>

std::int32_t StrToInt(const std::string& text);
