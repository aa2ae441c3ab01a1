#pragma once
// The SPI entry line as the page's Send reads it: "A<addr> D<data> ... R".
// A plain function over one line of 8-bit characters; the handler applies the
// result to the exchange record and the board.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/HexField.h"
#include "core/PlatformError.h"

struct SpiStep {
    enum class Kind { Write, ReadRequest };
    Kind kind;
    // For a write: the data byte as typed, as it goes to the board. Unused for
    // a read request.
    std::uint8_t data = 0;

    bool operator==(const SpiStep&) const = default;
};

struct SpiEntryScan {
    // The line's memory address (byte 6); absent when the line does not begin
    // with 'A' or 'a' (or is empty), in which case nothing is sent.
    std::optional<std::uint8_t> address;
    // The messages to send, in order.
    std::vector<SpiStep> steps;
    // The scan position after the scan (1-based, as the shared step counter
    // holds it); absent when the scan never started.
    std::optional<std::int32_t> stepCounter;
    // Raised after the steps: the empty line, or a look past the end of the
    // line after a write letter that ended it.
    std::optional<PlatformError> error;
};

// Scans a working line. Data values go out as typed in either display base
// (the base only decides how received values are shown). A data field without a hexadecimal digit repeats the value read
// before it in the same line (the address for the first one); an address
// field without one gives address 0.
SpiEntryScan ScanSpiEntry(const std::string& line);
