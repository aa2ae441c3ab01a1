#pragma once
// The one exception type of the window's handlers, carrying the texts the
// user sees in the standard error box. Plain C++ so pure functions can raise it.

#include <stdexcept>
#include <string>

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const std::string& message) : std::runtime_error(message) {}

    static PlatformError InvalidInteger(const std::string& text) {
        return PlatformError("'" + text + "' is not a valid integer value");
    }
    static PlatformError DivisionByZero() { return PlatformError("Division by zero"); }
    static PlatformError RangeCheck() { return PlatformError("Range check error"); }
    static PlatformError ListIndexOutOfBounds(int index) {
        return PlatformError("List index out of bounds (" + std::to_string(index) + ")");
    }
    static PlatformError FileCreate(const std::string& fileName, const std::string& reason) {
        return PlatformError("Cannot create file \"" + fileName + "\". " + reason);
    }
};
