#pragma once
// What the bridge can learn of a client's line settings from a Linux
// pseudo-terminal: the speed and the stop bits. The kernel's pseudo-terminal
// resets data bits and parity to 8 and none on every change, so those are
// not visible through it.

#include <cstdint>
#include <optional>

namespace cli {

struct PtyLine {
    std::uint32_t speed = 0;
    std::uint8_t stopBits = 1;
};

std::optional<PtyLine> ReadPtyLine(int fd);
// Shows `speed` on the terminal, so a client reading it first sees the board's.
bool SetPtySpeed(int fd, std::uint32_t speed);

}  // namespace cli
