#pragma once
// Register reads and writes on I2C devices with a one-byte register pointer
// (sensors, clocks, small EEPROMs), over the board's fixed messages, with
// 7-bit device addresses as i2c-tools take them. The board has no repeated
// start: the pointer is written in a transfer of its own and the read
// follows after a stop and a new start, which such devices accept.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/BoardLink.h"
#include "core/DeviceAddress.h"
#include "core/I2cLine.h"

namespace mem {

// The steps that set the pointer (its bytes in a transfer of their own; none
// when empty) and read count (at least 1) bytes: register reads, and the
// EEPROM's reads with their one or two address bytes.
std::vector<I2cStep> PointerReadSteps(std::uint8_t device7, const std::vector<std::uint8_t>& pointer,
                                      std::uint32_t count);
// The steps that write the pointer's bytes and then bytes, in one transfer.
std::vector<I2cStep> PointerWriteSteps(std::uint8_t device7, const std::vector<std::uint8_t>& pointer,
                                       const std::vector<std::uint8_t>& bytes);
// The same with a one-byte register pointer (none when reg is empty).
std::vector<I2cStep> RegisterReadSteps(std::uint8_t device7, std::optional<std::uint8_t> reg, std::uint32_t count);
std::vector<I2cStep> RegisterWriteSteps(std::uint8_t device7, std::optional<std::uint8_t> reg,
                                        const std::vector<std::uint8_t>& bytes);

// Carried out over a link; raise PlatformError (BoardLostText) when an
// exchange did not go through.
std::vector<std::uint8_t> ReadRegisters(BoardLink& link, dataexchange_t& r, std::uint8_t device7, std::uint8_t reg,
                                        std::uint32_t count);
void WriteRegisters(BoardLink& link, dataexchange_t& r, std::uint8_t device7, std::uint8_t reg,
                    const std::vector<std::uint8_t>& bytes);

// Reads a 7-bit address as a number ("0x50", "80"), in its range
// (core/DeviceAddress.h). Raises PlatformError naming the text otherwise.
std::uint8_t ParseDeviceAddress(const std::string& text, AddressRange range = AddressRange::Ordinary);
// The one way numbers are read from a command line: decimal digits, or hex
// digits after 0x (or 0X), as i2c-tools write them; a bare "10" is ten and a
// leading zero does not make octal. Nothing else: no sign, blank or suffix.
// From 0 to max; PlatformError quoting the text and naming what it is
// ("offset '0x1g' is not a number ...").
std::uint32_t ParseNumber(const std::string& text, std::uint32_t max, const std::string& what);
// A quantity that may have a fraction (seconds, milliseconds): what
// ParseNumber reads, or decimal digits with a fraction after a point
// ("0.5", "12.25"). From 0 to max; PlatformError as ParseNumber's.
double ParseAmount(const std::string& text, double max, const std::string& what);

}  // namespace mem
