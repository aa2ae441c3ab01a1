#pragma once
// The I2C page's fixed-column transaction line, turned into the steps the Send
// handler carries out in order. Plain functions, no Qt.
//
// Columns count from 1:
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
    // What to do, in order. All of it is carried out even when an error follows.
    std::vector<Step> steps;
    // The platform error that ends the line after the steps ("Range check
    // error", or the count's "'%s' is not a valid integer value"); none when
    // the line runs to its end.
    std::optional<std::string> error;
};

// Scans one entry line. bcdView is the display base in force: with it clear
// ("BIN") every data byte is sent BCD-encoded, with it set ("BCD") as typed.
// Addresses and the count are never converted. A hexadecimal field without a
// hexadecimal digit carries the value of the field before it in the line; the
// line's first field then gives 0. A column looked at past the end of the line
// ends the scan with the range error, keeping the steps found before it.
LineSteps ScanI2cLine(std::u16string_view line, bool bcdView);

// The same for narrow text (tests, fuzzing): one character per column.
LineSteps ScanI2cLine(std::string_view line, bool bcdView);

}  // namespace i2c
