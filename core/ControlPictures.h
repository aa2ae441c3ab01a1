#pragma once
// The USART character view shows a received control character or zero byte as
// its Unicode control picture (U+2400 + code, U+2421 for 0x7F) so the line is
// visible. A saved log holds the byte itself: this maps the pictures back.
// Plain function, no Qt.

#include <string>
#include <string_view>

std::u16string RestoreControlCharacters(std::u16string_view shown);
