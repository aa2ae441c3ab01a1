#pragma once
// The I2C page's transaction line, turned into the steps the Send handler
// carries out in order. Plain functions, no Qt. The line is read whole before
// anything goes out: a line that neither form below reads to its end is
// refused and none of its steps is carried out.
//
// The hint's form: fields separated by blanks (spaces or tabs), each a letter,
// one or two hex digits and an optional 'h' (after an 'h' the next field may
// follow at once); further data bytes follow the D without a letter:
//   A50h M10h D01h 02h     start, device 0x50, memory 0x10, data 01 02, stop
//   A50h M00h A51h R3      start, 0x50, 0x00, stop, start, 0x51, read 3 bytes, stop
// The read count is decimal, 1 to 255, blanks allowed after the R. A line may
// stop after its head (A, or A and M, or A, M and the read address: the
// transaction stays open) or hold only data (D...: continues an open
// transaction). Leading and trailing blanks are harmless.
//
// The fixed-column form (columns from 1):
//   1      'A'/'a': start condition and the device address of columns 2-3
//   5      'M'/'m': memory address of columns 6-7
//   9      'A'/'a': read phase, read address of columns 10-11
//            13     'R'/'r': count of bytes to read, columns 14-15, decimal 1-99
//          'D'/'d': data phase, data bytes at columns 10-11, 13-14, 16-17 ...
// Hex columns hold hex digits. Columns 4, 8, 12 (and every third column after
// 12 in the data phase) are separators: any character but a hex digit (a digit
// there means a longer group was typed). Without an M in column 5, columns
// 5-8 and without an A in column 1, columns 1-8 are filler: characters that
// are neither hex digits nor M or R (blanks, 'x'); the line then needs column
// 9. After the last field only blanks may follow, or an 'h' and blanks.
//
// Refusals name the first column that fits neither form (the later of the two
// forms' stops): "Unexpected character at column N", "Hex digit expected at
// column N", "Too many hex digits at column N", "Read count at column N must
// be 1 to 255", "'<count>' is not a valid integer value" for a count that is
// no integer, and "Range check error" for an empty line or one that ends where
// a field must follow. PlatformError::Column() gives the column in every case.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/PlatformError.h"

enum class I2cAction : std::uint8_t {
    StartCondition,  // send I2cStartCondition
    WriteByte,       // send I2cWriteByte with I2cStep::value
    StopCondition,   // send I2cStopCondition
    ReadBegin,       // send I2cReadBegin
    ReadLast,        // send I2cReadLast
    ReadNext,        // read the record; its byte 8 becomes a new line of the receive pane
    ReadFinal,       // read the record; receive mark on, byte 8 becomes a new line
};

struct I2cStep {
    I2cAction action;
    std::uint8_t value = 0;  // the byte put on the bus by WriteByte; 0 otherwise

    bool operator==(const I2cStep&) const = default;
};

struct I2cLineScan {
    // What to do, in order; empty for a refused line.
    std::vector<I2cStep> steps;
    // Why the line is refused; none when it is read whole.
    std::optional<PlatformError> error;
};

// Reads one entry line. Data bytes go out as typed in either display base.
I2cLineScan ScanI2cLine(std::u16string_view line);
