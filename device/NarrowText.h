#pragma once
// Wide USB string to narrow (8-bit) text, at most 1000 bytes.

#include <cstddef>
#include <string>

namespace device {

inline constexpr std::size_t NarrowTextLimit = 1000;

// Converts up to the first NUL (or capacity characters) of wide text.
// Characters outside ASCII become '?', so the result never depends on the
// process locale and a malformed string can't overrun anything.
std::string NarrowText(const wchar_t* wide, std::size_t capacity);

}  // namespace device
