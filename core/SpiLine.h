#pragma once
// The SPI entry line as the page's Send reads it. A plain function; the
// handler (or velquor-cli) sends what it returns over the board link.
//
// Grammar: an 'A' or 'a', one or two hex digits and an optional 'h' (the
// memory address); then any number of fields, each a 'D' or 'd' with one or
// two hex digits and an optional 'h' (one byte written to the address) or an
// 'R' or 'r' (one read request for it). Blanks (spaces, tabs) between fields
// are optional, leading and trailing blanks harmless: "A10hD05hR",
// "A10 D05 R" and "a3fh d01h d02h r r" are lines. Anything else refuses the
// whole line and nothing of it is sent: "Unexpected character at column N",
// "Hex digit expected at column N", "Too many hex digits at column N"
// ("A10D05" is refused: the D reads as a third address digit), and "Range
// check error" for an empty line or one that ends where digits must follow.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/PlatformError.h"

struct SpiStep {
    enum class Kind { Write, ReadRequest };
    Kind kind;
    // For a write: the data byte as typed, as it goes to the board. Unused for
    // a read request.
    std::uint8_t data = 0;

    bool operator==(const SpiStep&) const = default;
};

struct SpiLineScan {
    // The line's memory address (byte 6); absent for a refused line.
    std::optional<std::uint8_t> address;
    // The messages to send, in order; empty for a refused line.
    std::vector<SpiStep> steps;
    // The value the send leaves in the shared step counter: one past the
    // line's length without its 'A' and write letters, at least 3. Absent
    // for a refused line.
    std::optional<std::int32_t> stepCounter;
    // Why the line is refused; none when it is read whole.
    std::optional<PlatformError> error;
};

// Reads a line. Data values go out as typed in either display base (the base
// only decides how received values are shown).
SpiLineScan ScanSpiLine(std::u16string_view line);
