#pragma once
// The I2C page's transaction line, turned into the steps the Send handler
// carries out in order. Plain functions, no Qt.
//
// Two forms are read. The hint's form: fields separated by blanks, each a
// letter, one or two hex digits and an optional 'h', further data bytes
// without a letter:
//   A50h M10h D01h 02h     start, device 0x50, memory 0x10, data 01 02, stop
//   A50h M00h A51h R3      start, 0x50, 0x00, stop, start, 0x51, read 3 bytes, stop
// A line of that form may stop after its head (A, or A and M: the transaction
// stays open) or hold only data (D...: continues an open transaction).
//
// Any other line is read in fixed columns (from 1):
//   1      'A'/'a': start condition and the device address of columns 2-3
//   5      'M'/'m': memory address of columns 6-7
//   9      'A'/'a': read phase, read address of columns 10-11
//            13     'R'/'r': count of bytes to read, columns 14-15, decimal
//          'D'/'d': data phase, data bytes at columns 10-11, 13-14, 16-17 ...
// Columns 4, 8 and 12 (and every third column after 12 in the data phase) are
// separators and may hold any character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace i2c {

enum class Action : std::uint8_t {
    StartCondition,  // send I2cStartCondition
    WriteByte,       // send I2cWriteByte with Step::value
    StopCondition,   // send I2cStopCondition
    ReadBegin,       // send I2cReadBegin
    ReadLast,        // send I2cReadLast
    ReadNext,        // read the record; its byte 8 becomes a new line of the receive pane
    ReadFinal,       // read the record; receive mark on, byte 8 becomes a new line
};

struct Step {
    Action action;
    std::uint8_t value = 0;  // the byte put on the bus by WriteByte; 0 otherwise

    bool operator==(const Step&) const = default;
};

struct LineSteps {
    // What to do, in order.
    std::vector<Step> steps;
    // The platform error the line raises ("Range check error", or the count's
    // "'%s' is not a valid integer value"); none when the line is whole. A
    // line with an error is refused as a whole: none of its steps is carried out.
    std::optional<std::string> error;
};

// Scans one entry line. Data bytes go out as typed in either display base.
// In the fixed-column form an address field without a hexadecimal digit
// carries the value of the field before it in the line (the line's first
// field then gives 0), and a data field without one is no byte. A column
// looked at past the end of the line is the range error.
LineSteps ScanI2cLine(std::u16string_view line);

// The same for narrow text (tests, fuzzing): one character per column.
LineSteps ScanI2cLine(std::string_view line);

}  // namespace i2c
