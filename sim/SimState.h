#pragma once
// The simulated board's memories kept in a file between runs: the 24-series
// parts (which part at which address, and their contents), the small I2C
// memory, the SPI memory and the clock's offset from the host's time and its
// RAM. A text file, one memory a line in hex, so it can be inspected.

#include <string>

#include "sim/SimBoard.h"

namespace sim {

// Restores what SaveSimState wrote. A missing file is a fresh board (false,
// nothing changed); a file that is not one raises std::runtime_error.
bool LoadSimState(SimBoard& board, const std::string& fileName);
// Raises std::runtime_error when the file cannot be written.
void SaveSimState(SimBoard& board, const std::string& fileName);

// Puts a fresh part of the given name (FF throughout) at 7-bit 0x50 unless
// a part of that name is there already. Raises std::runtime_error for a
// name that is not a known part.
void ChooseSimEeprom(SimBoard& board, const std::string& partName);

}  // namespace sim
