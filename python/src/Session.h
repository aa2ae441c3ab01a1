#pragma once
// One open board as a Python script sees it: the lookup, the bus sequences of
// the core on the program's one record, and the Release at the end. Plain
// C++ (no Python types), so every call here runs with the interpreter lock
// released; the binding (Module.cpp) only converts arguments and results.
//
// All sessions share the program's one device object, HidLib, and the lock
// in BoardLock serialises every use of it. A session hands HidLib its own
// platform (native or simulated) when it is not the last one that used it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PlatformError.h"
#include "core/BoardLink.h"
#include "core/EepromJob.h"
#include "core/I2cLine.h"
#include "core/RtcTime.h"
#include "core/Record.h"
#include "device/HidPlatform.h"

class TraceWriter;
namespace sim {
class SimPlatform;
class SimBoard;
}  // namespace sim

namespace pyv {

// Raised when the lookup finds no board; the text says why when the
// platform can tell (a node the user may not open).
struct BoardNotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// An exchange with a board that was found did not go through.
struct BoardLost : std::runtime_error {
    BoardLost() : std::runtime_error("the board was lost") {}
};
// A line that its grammar refuses; nothing of it was sent.
struct LineRefused : std::runtime_error {
    LineRefused(const std::string& message, std::string lineText, std::optional<int> col)
        : std::runtime_error(message), line(std::move(lineText)), column(col) {}
    std::string line;
    std::optional<int> column;  // from 1, when the grammar names one
};
// A USART speed whose divisor does not fit the board's byte.
struct SpeedOutOfRange : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Used on a session after close().
struct SessionClosed : std::runtime_error {
    SessionClosed() : std::runtime_error("the board is closed") {}
};

// Called while a wait goes on, without the board lock held; throws to end
// the wait (the binding checks for Ctrl+C there).
using WaitCheck = std::function<void()>;

// One line of list_devices(): what `velquor-cli list` shows.
struct DeviceEntry {
    std::string path;
    bool board = false;
    bool opens = true;
    std::string description;  // when it opens
    std::string reason;       // why not, when it does not (may be empty)
};

// Every interface with the board's IDs, on the native platform or the
// simulated demo board.
std::vector<DeviceEntry> ListDevices(bool simulate);

// The USART divisor byte for a speed, or SpeedOutOfRange naming the range.
std::uint8_t UsartDivisor(std::int64_t baudrate);
// The speed the board really runs at with this divisor, in bit/s.
double UsartRealRate(std::uint8_t divisor);

// A known 24-series part by name ("24c256"); std::invalid_argument naming
// the known parts otherwise.
mem::EepromPart EepromPartNamed(const std::string& name);

// What an EEPROM job did: the bytes read (read), how many bytes were done of
// the total, and the differences found (write with read-back, verify).
struct EepromOutcome {
    struct Difference {
        std::uint32_t offset;
        std::uint8_t expected;
        std::uint8_t found;
    };
    std::vector<std::uint8_t> data;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::uint64_t mismatchCount = 0;
    std::vector<Difference> mismatches;  // the first ones
};

class Session final : private BoardLink {
public:
    // Finds the board (BoardNotFound otherwise). trace: a file to append
    // every record written and read to, or empty.
    Session(bool simulate, const std::string& trace);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends Release and lets go of the board; later calls raise
    // SessionClosed. Harmless when already closed.
    void Close();
    bool Closed() const { return closed_; }
    bool Simulated() const { return sim_ != nullptr; }
    std::string Path() const { return path_; }

    // --- USART
    void UsartConfigure(std::uint8_t divisor, std::uint8_t dataBits, std::uint8_t stopBitsIndex,
                        std::uint8_t parityIndex, std::uint8_t modeIndex);
    void UsartStart();
    void UsartStop();
    void UsartWrite(const std::vector<std::uint8_t>& bytes);
    // Up to size bytes: waits for all of them when timeout is empty, for at
    // most timeout seconds otherwise (0: what is there now).
    std::vector<std::uint8_t> UsartRead(std::size_t size, std::optional<double> timeout, const WaitCheck& check);
    // Fetches what the board holds into the input buffer; its length.
    std::size_t UsartInWaiting();
    void UsartResetInput();

    // --- SPI
    void SpiConfigure(std::uint8_t speedIndex, std::uint8_t roleIndex, std::uint8_t modeIndex,
                      std::uint8_t methodIndex);
    void SpiStop();
    void SpiWrite(std::uint8_t address, const std::vector<std::uint8_t>& data);
    std::vector<std::uint8_t> SpiRead(std::uint8_t address, std::size_t count);
    // As slave: what an outside master clocks in within timeout seconds, at
    // most count bytes when count is given.
    std::vector<std::uint8_t> SpiListen(double timeout, std::optional<std::size_t> count, const WaitCheck& check);

    // --- I2C (7-bit device addresses; register empty: none written)
    void I2cConfigure();
    void I2cDisable();
    std::vector<std::uint8_t> I2cRead(std::uint8_t address, std::optional<std::uint8_t> reg, std::size_t count);
    void I2cWrite(std::uint8_t address, const std::vector<std::uint8_t>& bytes);
    // A line in the I2C page's syntax; LineRefused when the grammar refuses
    // it. Returns the bytes its read steps fetched.
    std::vector<std::uint8_t> I2cTransfer(const std::string& line);

    // --- Memory tools (7-bit addresses). A job whose range or data does
    // not fit the part raises std::invalid_argument before anything is sent;
    // an exception from check cancels the job after the unit under way and
    // is raised again once the bus is idle.
    EepromOutcome EepromRun(const mem::JobOrder& order, const WaitCheck& check);
    // The clock's time registers (0-6); PlatformError when they hold no time.
    mem::RtcTime RtcGet(std::uint8_t address);
    // std::invalid_argument for a time the clock cannot hold.
    void RtcSet(std::uint8_t address, const mem::RtcTime& time);

    // --- The simulated board (tests): unplug and plug it in again.
    void SimulateUnplug();
    void SimulateReplug();

private:
    // BoardLink's contract: a failed exchange returns false. The first one
    // loses the board for the rest of the call: later exchanges return false
    // without reaching it, and the call ends with BoardLost (Require).
    bool SendRecord(const dataexchange_t& r) override;
    bool ReceiveRecord(dataexchange_t& r) override;
    // Throws BoardLost when wentThrough is false or an exchange of this call
    // failed.
    void Require(bool wentThrough = true) const;
    // Runs memory-tool exchanges: the error they raise for a failed exchange
    // ("the board did not answer") is the lost board when the link failed.
    template <class Exchanges>
    auto MemoryExchanges(Exchanges&& exchanges) {
        try {
            return exchanges();
        } catch (const PlatformError&) {
            Require();
            throw;
        }
    }
    bool lost_ = false;

    // Takes the board lock, makes HidLib ours and looks the board up
    // (BoardLost when it is gone); the caller holds the lock it returns.
    std::unique_lock<std::mutex> Claim();
    void Bind();
    // Binds HidLib to this session and looks the board up.
    bool FindOnBind();
    void RunI2c(const std::vector<I2cStep>& steps, std::vector<std::uint8_t>* read);
    // One USART poll: fetches waiting values into the input buffer.
    void UsartDrain();

    std::shared_ptr<device::HidPlatform> platform_;
    std::shared_ptr<sim::SimPlatform> sim_;
    std::shared_ptr<sim::SimBoard> simBoard_;
    std::unique_ptr<TraceWriter> trace_;
    dataexchange_t record_ = ExchangeAtLoad;
    std::deque<std::uint8_t> usartInput_;
    std::string path_;
    // Read before the board lock is taken, to refuse a closed session early.
    std::atomic<bool> closed_ = false;
};

}  // namespace pyv
