#include "core/RegisterAccess.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "core/BusSequences.h"
#include "core/EepromParts.h"
#include "core/PlatformError.h"

namespace mem {

std::vector<I2cStep> PointerReadSteps(std::uint8_t device7, const std::vector<std::uint8_t>& pointer,
                                      std::uint32_t count) {
    std::vector<I2cStep> steps;
    if (!pointer.empty()) {
        steps.push_back({I2cAction::StartCondition});
        steps.push_back({I2cAction::WriteByte, static_cast<std::uint8_t>(device7 << 1)});
        for (const std::uint8_t b : pointer) steps.push_back({I2cAction::WriteByte, b});
        steps.push_back({I2cAction::StopCondition});
    }
    steps.push_back({I2cAction::StartCondition});
    steps.push_back({I2cAction::WriteByte, static_cast<std::uint8_t>((device7 << 1) | 1)});
    steps.push_back({I2cAction::ReadBegin});
    for (std::uint32_t i = 1; i < count; ++i) steps.push_back({I2cAction::ReadNext});
    steps.push_back({I2cAction::ReadLast});
    steps.push_back({I2cAction::ReadFinal});
    steps.push_back({I2cAction::StopCondition});
    return steps;
}

std::vector<I2cStep> PointerWriteSteps(std::uint8_t device7, const std::vector<std::uint8_t>& pointer,
                                       const std::vector<std::uint8_t>& bytes) {
    std::vector<I2cStep> steps{{I2cAction::StartCondition},
                               {I2cAction::WriteByte, static_cast<std::uint8_t>(device7 << 1)}};
    for (const std::uint8_t b : pointer) steps.push_back({I2cAction::WriteByte, b});
    for (const std::uint8_t b : bytes) steps.push_back({I2cAction::WriteByte, b});
    steps.push_back({I2cAction::StopCondition});
    return steps;
}

namespace {

std::vector<std::uint8_t> PointerOf(std::optional<std::uint8_t> reg) {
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
        if (!seq::I2cSendStep(link, r, step, value)) throw PlatformError("the board did not answer");
        if (value) read.push_back(*value);
    }
    return read;
}

}  // namespace

std::vector<std::uint8_t> ReadRegisters(BoardLink& link, dataexchange_t& r, std::uint8_t device7, std::uint8_t reg,
                                        std::uint32_t count) {
    return RunAll(link, r, RegisterReadSteps(device7, reg, count));
}

void WriteRegisters(BoardLink& link, dataexchange_t& r, std::uint8_t device7, std::uint8_t reg,
                    const std::vector<std::uint8_t>& bytes) {
    RunAll(link, r, RegisterWriteSteps(device7, reg, bytes));
}

std::uint32_t ParseNumber(const std::string& text, std::uint32_t max, const std::string& what) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        throw PlatformError(what + " '" + text + "' is not a number");
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || errno == ERANGE) throw PlatformError(what + " '" + text + "' is not a number");
    if (v > max) throw PlatformError(what + " '" + text + "' is above " + std::to_string(max));
    return static_cast<std::uint32_t>(v);
}

std::uint8_t ParseDeviceAddress(const std::string& text, AddressRange range) {
    return CheckedAddress({ParseNumber(text, 0xFF, "address"), range}, text);
}

}  // namespace mem
