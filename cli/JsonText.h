#pragma once
// Small helpers for the one-object-a-line JSON output.

#include <string>
#include <string_view>

#include "core/Record.h"

namespace cli {

// A JSON string literal, quotes included. Bytes that are not valid UTF-8
// are written as \u00XX of their value so the output stays valid.
std::string JsonString(std::string_view text);

// A record as its ten bytes in upper-case hex separated by blanks.
std::string RecordHex(const dataexchange_t& record);

}  // namespace cli
