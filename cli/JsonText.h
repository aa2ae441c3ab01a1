#pragma once
// Small helpers for the one-object-a-line JSON output.

#include <string>
#include <string_view>

#include "core/Record.h"

namespace cli {

// A JSON string literal, quotes included. Well-formed UTF-8 sequences pass
// through; every other byte (a stray continuation byte, a cut-off sequence,
// an overlong form, a surrogate, anything past U+10FFFF, C0, C1, F5-FF) is
// written as \u00XX of its value on its own, so the output stays valid.
std::string JsonString(std::string_view text);

// The one object an error prints with --json, newline included:
// {"error":"text","exit":N}. extra: more members, each starting with a
// comma (",\"done\":12"), written after the exit code.
std::string JsonError(std::string_view text, int exit, std::string_view extra = {});

// A record as its ten bytes in upper-case hex separated by blanks.
std::string RecordHex(const dataexchange_t& record);

}  // namespace cli
