/*
 * Builds I2C step lists for reads and writes that go through a device's pointer bytes, runs them
 * over the board link, and parses numbers the user types. PointerReadSteps and PointerWriteSteps
 * produce the steps, and RegisterReadSteps and RegisterWriteSteps wrap them with an optional
 * one-byte register pointer. ReadRegisters and WriteRegisters pass those lists to RunAll, which
 * sends each step on the shared record through seq::I2cSendStep and collects any byte a step
 * yields. ParseNumber, ParseAmount and ParseDeviceAddress throw PlatformError carrying the text
 * the user sees.
 */
#include "core/RegisterAccess.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/BoardLink.h"
#include "core/BusSequences.h"
#include "core/EepromParts.h"
#include "core/PlatformError.h"

namespace mem {

std::vector<I2cStep> PointerReadSteps(std::uint8_t device7, const std::vector<std::uint8_t>& pointer,
                                      std::uint32_t count) {
    std::vector<I2cStep> steps;
    // With a pointer, the read first sets it in its own write transaction, closed by a stop before
    // a fresh start. The address byte is the 7-bit address shifted left, with bit 0 clear for
    // write and set for read: device 0x50 gives 0xA0 and 0xA1.
    if (!pointer.empty()) {
        steps.push_back({I2cAction::StartCondition});
        steps.push_back({I2cAction::WriteByte, static_cast<std::uint8_t>(device7 << 1)});
        for (const std::uint8_t b : pointer) steps.push_back({I2cAction::WriteByte, b});
        steps.push_back({I2cAction::StopCondition});
    }
    steps.push_back({I2cAction::StartCondition});
    steps.push_back({I2cAction::WriteByte, static_cast<std::uint8_t>((device7 << 1) | 1)});
    steps.push_back({I2cAction::ReadBegin});
    // A read of count 3 gives ReadBegin, ReadNext, ReadNext, ReadLast, ReadFinal. Counts 0 and 1
    // give the same list.
    for (std::uint32_t i = 1; i < count; ++i) steps.push_back({I2cAction::ReadNext});
    steps.push_back({I2cAction::ReadLast});
    steps.push_back({I2cAction::ReadFinal});
    steps.push_back({I2cAction::StopCondition});
    return steps;
}

std::vector<I2cStep> PointerWriteSteps(std::uint8_t device7, const std::vector<std::uint8_t>& pointer,
                                       const std::vector<std::uint8_t>& bytes) {
    // Pointer and data bytes follow the address in one transaction with no stop between them. With
    // both empty, the list is just start, address and stop.
    std::vector<I2cStep> steps{{I2cAction::StartCondition},
                               {I2cAction::WriteByte, static_cast<std::uint8_t>(device7 << 1)}};
    for (const std::uint8_t b : pointer) steps.push_back({I2cAction::WriteByte, b});
    for (const std::uint8_t b : bytes) steps.push_back({I2cAction::WriteByte, b});
    steps.push_back({I2cAction::StopCondition});
    return steps;
}

namespace {

std::vector<std::uint8_t> PointerOf(std::optional<std::uint8_t> reg) {
    // No register means an empty pointer, so the read skips its pointer-setting transaction.
    if (reg) return {*reg};
    return {};
}

}  // namespace

std::vector<I2cStep> RegisterReadSteps(std::uint8_t device7, std::optional<std::uint8_t> reg, std::uint32_t count) {
    return PointerReadSteps(device7, PointerOf(reg), count);
}

std::vector<I2cStep> RegisterWriteSteps(std::uint8_t device7, std::optional<std::uint8_t> reg,
                                        const std::vector<std::uint8_t>& bytes) {
    return PointerWriteSteps(device7, PointerOf(reg), bytes);
}

namespace {

std::vector<std::uint8_t> RunAll(BoardLink& link, dataexchange_t& r, const std::vector<I2cStep>& steps) {
    std::vector<std::uint8_t> read;
    for (const I2cStep& step : steps) {
        std::optional<std::uint8_t> value;
        // The first failing step throws, and the remaining steps (including the closing stop) are
        // not sent. Bytes already read are dropped.
        if (!seq::I2cSendStep(link, r, step, value)) throw PlatformError(BoardLostText);
        if (value) read.push_back(*value);
    }
    return read;
}

}  // namespace

std::vector<std::uint8_t> ReadRegisters(BoardLink& link, dataexchange_t& r, std::uint8_t device7, std::uint8_t reg,
                                        std::uint32_t count) {
    // A register is always passed here, so this read always writes the pointer first.
    return RunAll(link, r, RegisterReadSteps(device7, reg, count));
}

void WriteRegisters(BoardLink& link, dataexchange_t& r, std::uint8_t device7, std::uint8_t reg,
                    const std::vector<std::uint8_t>& bytes) {
    // Any bytes RunAll collects are discarded.
    RunAll(link, r, RegisterWriteSteps(device7, reg, bytes));
}

namespace {

// A limit as a message names it: "10000", "0.5".
std::string ParseNumberLimitText(double max) {
    // std::to_string prints six decimals, so 0.5 becomes "0.500000", trimmed to "0.5". 10000
    // becomes "10000.000000", then "10000.", then "10000".
    std::string text = std::to_string(max);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::uint32_t ParseNumber(const std::string& text, std::uint32_t max, const std::string& what) {
    // Hex needs at least one digit after the prefix, so "0x" alone is read as decimal and its 'x'
    // is refused as not a number.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t from = hex ? 2 : 0;
    const unsigned base = hex ? 16 : 10;
    std::uint64_t v = 0;
    bool tooLarge = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else throw PlatformError(what + " '" + text + "' is not a number (decimal, or hex after 0x)");
        // Once past max, v is pinned at max + 1, so a long digit string cannot overflow. Scanning
        // continues, so a later bad character still reports "not a number" rather than "above".
        // With max 255, "300" goes 3, 30, 300 and fails as above 255.
        v = v * base + digit;
        if (v > max) tooLarge = true;  // further digits only make it larger
        if (tooLarge) v = std::uint64_t{max} + 1;
    }
    // This check is reached only by empty text.
    if (text.size() == from) throw PlatformError(what + " '" + text + "' is not a number (decimal, or hex after 0x)");
    if (tooLarge) throw PlatformError(what + " '" + text + "' is above " + std::to_string(max));
    return static_cast<std::uint32_t>(v);
}

double ParseAmount(const std::string& text, double max, const std::string& what) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        // Without a point the text may be hex and is first limited to 32 bits, then compared with
        // the double limit.
        const std::uint32_t whole = ParseNumber(text, 0xFFFFFFFF, what);
        if (whole > max) throw PlatformError(what + " '" + text + "' is above " + ParseNumberLimitText(max));
        return whole;
    }
    const auto decimalDigits = [](std::string_view d) {
        return !d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::string_view whole = std::string_view(text).substr(0, point);
    const std::string_view fraction = std::string_view(text).substr(point + 1);
    // Both sides of the point need at least one decimal digit, so ".5", "5." and "0x1.5" are all
    // refused.
    if (!decimalDigits(whole) || !decimalDigits(fraction))
        throw PlatformError(what + " '" + text + "' is not a number (decimal, or hex after 0x)");
    double v = 0;
    // Digits accumulate with a shrinking scale: "2.25" builds 2, then 2.2, then 2.25, subject to
    // double rounding.
    for (const char c : whole) v = v * 10 + (c - '0');
    double scale = 0.1;
    for (const char c : fraction) {
        v += (c - '0') * scale;
        scale /= 10;
    }
    if (v > max) throw PlatformError(what + " '" + text + "' is above " + ParseNumberLimitText(max));
    return v;
}

std::uint8_t ParseDeviceAddress(const std::string& text, AddressRange range) {
    // A value above 0xFF fails here with "address '...' is above 255" before CheckedAddress sees
    // the range.
    return CheckedAddress({ParseNumber(text, 0xFF, "address"), range}, text);
}

}  // namespace mem
