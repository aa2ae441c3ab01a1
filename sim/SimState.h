#pragma once
// The simulated board's memories kept in a file between runs: the 24-series
// parts (which part at which address, and their contents, and the parts
// taken off the bus with theirs), the small I2C memory, the SPI memory and
// the clock's offset from the host's time and its RAM. A text file, one
// memory a line in hex, so it can be inspected.

#include <string>

#include "sim/SimBoard.h"

namespace sim {

// Restores what SaveSimState wrote. A missing file is a fresh board (false,
// nothing changed); a file that is not one raises std::runtime_error.
bool LoadSimState(SimBoard& board, const std::string& fileName);
// The file's text for the board as it is now. Reading the board's memories
// or its clock leaves it as it was, so a program compares it with the text at
// its start to tell whether it has anything to write back.
std::string SimStateText(SimBoard& board);
// Writes the text beside the file and renames it over the file, so a failed
// write leaves the previous state (and no half-written file beside it).
// Raises std::runtime_error when the file cannot be written.
void WriteSimState(const std::string& text, const std::string& fileName);
void SaveSimState(SimBoard& board, const std::string& fileName);

// Puts the part of the given name at 7-bit 0x50 unless a part of that name
// is there already. The parts it displaces are kept aside with their
// contents (SimBoard::SpareEeproms), and a part kept aside earlier comes
// back with its own; a part never seen is fresh (FF throughout). Raises
// std::runtime_error for a name that is not a known part.
void ChooseSimEeprom(SimBoard& board, const std::string& partName);

}  // namespace sim
