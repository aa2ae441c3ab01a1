#pragma once
// The text velquor-cli reads (arguments, script lines, file names) is UTF-8
// on every system. The pages' parsers read what their entry fields hold:
// UTF-16 characters, and for USART and SPI those characters in the program's
// code page (EncodeCp1251: Windows-1251 here, the ANSI code page on Windows).

#include <filesystem>
#include <string>
#include <string_view>

namespace cli {

// The characters of UTF-8 text. Bytes that are not UTF-8 refuse the text
// with a PlatformError naming the column of the first one (characters
// counted from 1).
std::u16string Utf16FromUtf8(std::string_view text);

// A file name given as UTF-8, for opening on any system.
std::filesystem::path PathFromUtf8(std::string_view name);

}  // namespace cli
