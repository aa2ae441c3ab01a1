#pragma once
// Every bus operation of a session with an adapter board, written once for
// velquor-cli and the Python package. The front ends hold a Bus& and know
// nothing of how an operation reaches the board: BoardBus (session/BoardBus.h)
// carries them out with this board's records, and another kind of HID bus
// adapter would be another implementation of this interface, with the front
// ends unchanged.
//
// What the front ends check before calling, in core: a line through its
// grammar (ScanSpiLine, ScanI2cLine), a USART speed through
// seq::UsartSettingsFromText or UsartSpeedDivisorByte, an SPI speed through
// core/SpiSpeeds.h, a date through mem::ParseIsoTime or mem::CalendarTime, an
// EEPROM job through mem::EepromJob's constructor. The operations check the
// rest themselves, before anything is sent: a 7-bit device address against
// its range (mem::CheckedAddress, one rule for both front ends), a clock time
// the registers cannot hold.
//
// Errors, the same for every operation:
//   BoardLost        (session/LostLink.h) an exchange did not go through; the
//                    operation ended there, and its message carries the
//                    system's reason
//   NoReply          an SPI read request whose value never came
//   NoDevice         nothing answers at the device address (ClockGet)
//   PlatformError    refused input (an address out of its range, a time the
//                    clock cannot hold, clock registers that hold no time);
//                    nothing was sent for refused input
// Operations are not thread-safe: a caller that shares the board between
// threads (Python) serialises them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/BusSequences.h"
#include "core/EepromJob.h"
#include "core/I2cLine.h"
#include "core/Record.h"
#include "core/RegisterAccess.h"
#include "core/RtcTime.h"
#include "core/SpiLine.h"

namespace session {

// The SPI read rule: the value of a read request is polled for, one reply at
// a time, until it comes, at most this many replies (the board answers within
// a few; a reply without the value is not yet a failure). Then replies are
// read on, as the window's poller reads them, until one carries no value;
// every value is acknowledged and kept. The reply without a value is what
// the next message is built on, so the records on the wire are the window's.
inline constexpr int SpiReplyPolls = 1000;

// A read request whose value did not come within SpiReplyPolls replies: the
// exchanges went through, but the board does not answer as it should. Read()
// holds the values of the line's earlier read requests, which did come.
class NoReply : public std::runtime_error {
public:
    explicit NoReply(std::vector<std::uint8_t> read);  // "the board did not answer the SPI read request"
    const std::vector<std::uint8_t>& Read() const { return read_; }

private:
    std::vector<std::uint8_t> read_;
};

// The read chunk of an EEPROM job a user may stop (Ctrl+C): a job is
// cancelled between units, so a read or verify unit of this many bytes
// (about 140 reports, 0.7 s at 5 ms a report) keeps a stop within a second,
// where the core's default of 1 KiB takes five.
inline constexpr std::uint32_t EepromStoppableReadChunk = 128;

// The board reports no acknowledgement: a device address where nothing
// answers reads 0xFF in every register. Where that cannot be a device's
// answer (a clock's registers), the operation ends with NoDevice; where it
// can (a register, a dump of an erased part), the front ends say so beside
// the values with NoAnswerNote.
class NoDevice : public std::runtime_error {
public:
    // "no clock answers at 0x30 (every register reads 0xFF)"
    NoDevice(const std::string& device, std::uint8_t address7);
};

// The note for values that may come from no device at all: for one value
// that reads 0xFF, or for a dump whose every register does (all true).
std::string NoAnswerNote(std::uint8_t address7, bool all);

// What a caller hooks into an EEPROM job.
struct EepromHooks {
    // Called after every unit of the job (a transfer, a page written, its
    // read-back) but the last, and at a read's progress points inside a
    // transfer: for progress and cancelling. Where job.BusIdle() holds it is
    // also the place where a caller that shares the board lets others use it
    // (the Python package releases its lock there, may wait out the write
    // cycle meanwhile (job.WaitUntil() on the job's clock), and claims the
    // board again before returning); inside a transfer the part is still
    // addressed and nothing else may reach the bus. Returning true cancels
    // the job: a write before its next page, a read at its next byte, and
    // the bus is left idle. Empty: no hook.
    std::function<bool(const mem::EepromJob& job)> betweenUnits;
};

class Bus {
public:
    virtual ~Bus() = default;

    // --- USART ---------------------------------------------------------

    virtual void UsartConfigure(const seq::UsartSettings& settings) = 0;
    virtual void UsartStart() = 0;
    virtual void UsartStop() = 0;
    // One transmit per byte, in order. A long send takes what the board
    // received at least once after every UsartSendsPerRead transmits
    // (core/UsartPacing.h), so receiving is not starved; those values are
    // kept for UsartTake.
    virtual void UsartSend(const std::vector<std::uint8_t>& bytes) = 0;
    // A value a send took on its way, or one poll: a value the board
    // received, acknowledged; nothing (and nothing sent) when none waits.
    virtual std::optional<std::uint8_t> UsartTake() = 0;
    // Takes every value the board holds now: polls until a reply carries
    // none. Appends them to into; returns how many there were.
    std::size_t UsartDrain(std::vector<std::uint8_t>& into);

    // --- SPI -----------------------------------------------------------

    virtual void SpiConfigure(const seq::SpiSettings& settings) = 0;
    virtual void SpiStop() = 0;
    // Runs a line read whole by ScanSpiLine (or built by SpiWriteLine and
    // SpiReadLine): its writes and read requests in order, each read
    // request's value fetched by the SPI read rule above. Returns the
    // values, in order; NoReply when one never came.
    virtual std::vector<std::uint8_t> SpiRunLine(const SpiLineScan& line) = 0;
    // As slave, one poll: a value an outside master clocked in,
    // acknowledged; nothing (and nothing sent) when none waits.
    virtual std::optional<std::uint8_t> SpiTakeSlave() = 0;

    // --- I2C -----------------------------------------------------------

    virtual void I2cConfigure() = 0;
    virtual void I2cDisable() = 0;
    // Carries out steps in order (a line read whole by ScanI2cLine, or steps
    // built by core's register step builders); returns the bytes its read
    // steps fetched.
    virtual std::vector<std::uint8_t> I2cRunSteps(const std::vector<I2cStep>& steps) = 0;
    // Register access on a device with a one-byte register pointer, in the
    // manner of i2c-tools (core/RegisterAccess.h): the pointer reg is
    // written in a transfer of its own (none when reg is empty), then count
    // bytes are read. count 0 sends nothing.
    virtual std::vector<std::uint8_t> RegisterGet(mem::Device7 device, std::optional<std::uint8_t> reg,
                                                  std::uint32_t count) = 0;
    // Writes the pointer reg (none when empty) and the bytes in one transfer.
    virtual void RegisterSet(mem::Device7 device, std::optional<std::uint8_t> reg,
                             const std::vector<std::uint8_t>& bytes) = 0;
    // The registers first to last, as `i2c dump` shows them.
    std::vector<std::uint8_t> RegisterDump(mem::Device7 device, std::uint8_t first, std::uint8_t last);

    // --- A DS1307-style clock (core/RtcTime.h) ---------------------------

    // NoDevice when every register reads 0xFF; PlatformError when the
    // registers hold no time.
    virtual mem::RtcTime ClockGet(mem::Device7 device) = 0;
    // Sets the time and starts the clock; PlatformError, before anything is
    // sent, for a time the clock cannot hold.
    virtual void ClockSet(mem::Device7 device, const mem::RtcTime& time) = 0;

    // --- 24-series EEPROM jobs (core/EepromJob.h) ------------------------

    // Runs a job to its end (or its cancel, taken between units), sleeping
    // through write cycles on clock. The job holds the outcome: data read,
    // bytes done, mismatches, Cancelled().
    virtual void EepromRun(mem::EepromJob& job, mem::JobClock& clock, const EepromHooks& hooks) = 0;

    // --- The session -----------------------------------------------------

    // Sends Release (the board leaves any bus), as a program does when it
    // ends. False when it did not reach the board; never throws.
    virtual bool Release() = 0;
    // The records sent since the last call, when the implementation keeps
    // them (velquor-cli's JSON report lists them); empty otherwise.
    virtual std::vector<dataexchange_t> TakeSent() = 0;
};

// An SPI line of writes only, at address: one run.
SpiLineScan SpiWriteLine(std::uint8_t address, const std::vector<std::uint8_t>& bytes);
// An SPI line of count read requests at address.
SpiLineScan SpiReadLine(std::uint8_t address, std::size_t count);

// --- Listening ---------------------------------------------------------

enum class ListenTo { Usart, SpiSlave };

struct ListenOptions {
    // Stop once this many values came; nothing: no limit.
    std::optional<std::size_t> count;
    // Stop once this long has passed since the start; nothing: no limit.
    std::optional<std::chrono::steady_clock::duration> timeout;
    // Each value as it comes (required).
    std::function<void(std::uint8_t value)> onValue;
    // Asked before every poll: true ends the listen (Ctrl+C). Empty: never.
    std::function<bool()> stopRequested;
    // Called after a poll that found nothing, before the next: waits a
    // little (empty: sleeps 1 ms). A caller that shares the board releases
    // it here and claims it again (BoardBus::FindAgain) before returning;
    // one whose reader went away throws from here.
    std::function<void()> pause;
};

struct ListenResult {
    std::size_t received = 0;
    bool timedOut = false;  // the timeout ended it
};

// Polls the USART or the SPI slave until the count is reached, the time is
// up or a stop is requested, handing each value to onValue as it comes.
ListenResult Listen(Bus& bus, ListenTo from, const ListenOptions& options);

}  // namespace session
