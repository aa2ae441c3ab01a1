#pragma once
// The one exception type of the window's handlers, carrying the texts the
// user sees in the standard error box. Plain C++ so pure functions can raise it.
//
// How errors travel, everywhere in the programs:
// - Parsers of typed text (entry lines, script lines, options) return their
//   error (std::optional<PlatformError>, or an error field beside what they
//   read) and never throw: a refused line sends nothing, and the caller
//   decides how to show the refusal.
// - Conversions and checks of a single value (StrToInt, the speed divisor,
//   file creation, the memory tools' checks) throw PlatformError with the
//   text the user sees; a window handler ends there (its guard shows the
//   error box), a command ends with its message.
// - The link to the board never throws (core/BoardLink.h); the message
//   sequences report failure in [[nodiscard]] results, or, where a sequence
//   has none, the link remembers it.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ControlPictures.h"

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& message) : std::runtime_error(message) {}

    // A refusal of an entry line: the message names the column (from 1).
    static PlatformError AtColumn(const std::string& message, std::size_t column) {
        PlatformError e(message);
        e.column_ = column;
        e.namesColumn_ = true;
        return e;
    }
    // The same error, pointing at a column of the entry line its message does
    // not name ("Range check error" keeps its text).
    PlatformError InColumn(std::size_t column) const {
        PlatformError e(*this);
        e.column_ = column;
        e.namesColumn_ = false;
        return e;
    }
    // The entry line's column the error points at; 0 for other errors.
    std::size_t Column() const { return column_; }
    // Whether the message itself names that column.
    bool NamesColumn() const { return namesColumn_; }

    // Two errors are alike when they say the same.
    bool operator==(const PlatformError& other) const { return std::string_view(what()) == other.what(); }

    // The typed text is shown whole: control characters (a NUL would end
    // the message) appear as their Unicode control pictures.
    static PlatformError InvalidInteger(const std::string& text) {
        return PlatformError("'" + VisibleControlCharacters(text) + "' is not a valid integer value");
    }
    static PlatformError DivisionByZero() { return PlatformError("Division by zero"); }
    static PlatformError RangeCheck() { return PlatformError("Range check error"); }
    static PlatformError ListIndexOutOfBounds(int index) {
        return PlatformError("List index out of bounds (" + std::to_string(index) + ")");
    }
    static PlatformError FileCreate(const std::string& fileName, const std::string& reason) {
        return PlatformError("Cannot create file \"" + fileName + "\". " + reason);
    }

private:
    std::size_t column_ = 0;
    bool namesColumn_ = false;
};
