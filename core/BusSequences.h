#pragma once
// The message sequences that carry out each bus operation over a BoardLink,
// on a record the caller owns and keeps between calls (bytes a message does
// not set carry over). The window and the command-line program both run
// these, so what goes on the wire is decided in one place. None of them looks
// the board up: callers decide when to.
//
// Failures follow BoardLink's rule (core/BoardLink.h): a sequence never
// throws for the link; its bool result is [[nodiscard]] (true when every
// record went through; SpiSendRun's tells whether a value awaits), so each
// caller shows how it handles a failure. A sequence without such a result
// (I2cSendSteps) reports through its sink, and the link knows the rest.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/BoardLink.h"
#include "core/I2cLine.h"
#include "core/SpiLine.h"

namespace seq {

// --- USART ---------------------------------------------------------------

// The line settings as the board takes them: speed as its divisor byte, the
// other fields as list positions (data bits as the number itself).
struct UsartSettings {
    std::uint8_t divisor = 0;
    std::uint8_t dataBits = 8;
    std::uint8_t stopBitsIndex = 0;
    std::uint8_t parityIndex = 0;
    std::uint8_t modeIndex = 0;
};

// Reads the speed and data-bits texts as the Apply button does: integer
// conversion, then the divisor's range check. Raises PlatformError with the
// text the user sees.
UsartSettings UsartSettingsFromText(const std::string& speed, const std::string& dataBits, std::uint8_t stopBitsIndex,
                                    std::uint8_t parityIndex, std::uint8_t modeIndex);

// Puts the configuration into the record (the window does this before its
// lookup, so a failed lookup leaves it there as well).
void StageUsartConfigure(dataexchange_t& r, const UsartSettings& s);
[[nodiscard]] bool UsartConfigure(BoardLink& link, dataexchange_t& r, const UsartSettings& s);
[[nodiscard]] bool UsartStart(BoardLink& link, dataexchange_t& r);
[[nodiscard]] bool UsartStop(BoardLink& link, dataexchange_t& r);
// One UsartTransmit per byte, in order; the record is selected for
// transmission even when there are no bytes. True when every byte went out.
[[nodiscard]] bool UsartSendBytes(BoardLink& link, dataexchange_t& r, const std::vector<std::uint8_t>& bytes);
// After a read: when the reply carries a value, acknowledges it and returns
// it; nothing (and nothing sent) when no value waits.
std::optional<std::uint8_t> UsartTakeValue(BoardLink& link, dataexchange_t& r);

// --- SPI -----------------------------------------------------------------

struct SpiSettings {
    std::uint8_t speedIndex = 0;
    std::uint8_t roleIndex = 0;  // 0 slave, 1 master
    std::uint8_t modeIndex = 0;
    std::uint8_t methodIndex = 0;
};

[[nodiscard]] bool SpiConfigure(BoardLink& link, dataexchange_t& r, const SpiSettings& s);
[[nodiscard]] bool SpiStop(BoardLink& link, dataexchange_t& r);

// A line's writes and read requests go out in runs: each run ends with a read
// request, whose value the caller fetches (and acknowledges) before the next
// run, so every request gets its own value. next is the index of the line's
// first step not yet sent; the run sends from there up to and including the
// next read request (or to the end) and advances it. True when the run ended
// with a read request. The line was read whole before (a refused line has no
// steps); every run puts the line's address into the record first.
[[nodiscard]] bool SpiSendRun(BoardLink& link, dataexchange_t& r, const SpiLineScan& scan, std::size_t& next);

// Who is acknowledged after a read: the master after its read request, or
// the slave whose outside master clocked bytes in.
enum class SpiAckFor : std::uint8_t { Master, Slave };
// After a read: acknowledges and returns a waiting value; nothing otherwise.
std::optional<std::uint8_t> SpiTakeValue(BoardLink& link, dataexchange_t& r, SpiAckFor who);

// --- I2C -----------------------------------------------------------------

[[nodiscard]] bool I2cConfigure(BoardLink& link, dataexchange_t& r);
[[nodiscard]] bool I2cDisable(BoardLink& link, dataexchange_t& r);

// One byte asked for by a read step: its value, or nothing when the fetch
// failed. last: the step that ends the read.
using I2cByteSink = std::function<void(std::optional<std::uint8_t> value, bool last)>;

// Carries out one step. A read step stores its byte in value (nothing when
// the fetch failed). False when the record did not reach the board or no
// reply came.
[[nodiscard]] bool I2cSendStep(BoardLink& link, dataexchange_t& r, const I2cStep& step,
                               std::optional<std::uint8_t>& value);

// Carries out a scanned line's steps in order (the caller has refused a line
// with an error). Each read step reports its byte through sink.
void I2cSendSteps(BoardLink& link, dataexchange_t& r, const std::vector<I2cStep>& steps, const I2cByteSink& sink);

}  // namespace seq
