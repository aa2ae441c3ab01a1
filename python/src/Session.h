#pragma once
// What a Python script's open board needs beyond the board session of
// session/: the one device object shared between threads and boards, the
// waits that let go of it between polls (and hear Ctrl+C), and the USART
// input buffer that pyserial's in_waiting reads. Every bus operation itself
// is session::Bus's. Plain C++ (no Python types): every call here runs with
// the interpreter lock released; the binding (Module.cpp) converts.
//
// All sessions share the program's one device object, HidLib, and the lock
// in BoardLock serialises every use of it. A session hands HidLib its own
// platform (native or simulated) when it is not the last one that used it,
// and looks the board up again before each operation.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EepromJob.h"
#include "session/BoardBus.h"
#include "session/Lookup.h"
#include "session/StartUp.h"

namespace pyv {

// Used on a session after close().
struct SessionClosed : std::runtime_error {
    SessionClosed() : std::runtime_error("the board is closed") {}
};

// Called while a wait goes on, without the board lock held; throws to end
// the wait (the binding checks for Ctrl+C there).
using WaitCheck = std::function<void()>;

// Every interface with the board's IDs, on the native platform or the
// simulated demo board with the faults given.
session::DeviceList ListDevices(const session::StartOptions& options);

// What an EEPROM job did: the bytes read (read), how many bytes were done of
// the total, and the differences found (write with read-back, verify).
struct EepromOutcome {
    std::vector<std::uint8_t> data;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::uint64_t mismatchCount = 0;
    std::vector<mem::Mismatch> mismatches;  // the first ones
};

class Session final {
public:
    // Opens the platform and the trace and finds the board:
    // session::BoardNotFound, session::StartError otherwise.
    explicit Session(const session::StartOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends Release and lets go of the board; later calls raise
    // SessionClosed. Harmless when already closed.
    void Close();
    bool Closed() const { return closed_; }
    bool Simulated() const { return startUp_.Demo().board != nullptr; }
    std::string Path() const { return path_; }

    // Runs one bus operation with the board claimed: the lock taken, the
    // device object ours, the board looked up again (BoardLost when gone).
    template <class Operation>
    auto Run(Operation&& operation) {
        const auto lock = Claim();
        return operation(bus_);
    }

    // --- USART, as pyserial reads it: received values are fetched from the
    // board into an input buffer whenever a read or in_waiting asks.
    // Up to size bytes: waits for all of them when timeout is empty, for at
    // most timeout seconds otherwise (0: what is there now).
    std::vector<std::uint8_t> UsartRead(std::size_t size, std::optional<double> timeout, const WaitCheck& check);
    std::size_t UsartInWaiting();
    void UsartResetInput();

    // --- SPI as slave: what an outside master clocks in within timeout
    // seconds, at most count bytes when count is given.
    std::vector<std::uint8_t> SpiListen(double timeout, std::optional<std::size_t> count, const WaitCheck& check);

    // --- An EEPROM job, the board let go of between its units (others use
    // it meanwhile, write cycles are slept through without it). A job whose
    // range or data does not fit the part raises std::invalid_argument
    // before anything is sent; an exception from check cancels the job after
    // the unit under way and is raised again once the bus is idle.
    EepromOutcome EepromRun(const mem::JobOrder& order, const WaitCheck& check);

    // --- The simulated board (tests): unplug and plug it in again.
    void SimulateUnplug();
    void SimulateReplug();

    // Messages met along the way (a trace write that failed), for the
    // binding to hand on as warnings; each once.
    std::vector<std::string> TakeReports();

private:
    // Takes the board lock, makes HidLib ours and looks the board up
    // (BoardLost when it is gone); the caller holds the lock it returns.
    std::unique_lock<std::mutex> Claim();
    void Bind();
    // Fetches every value the board holds into the input buffer.
    void UsartFetch();

    std::mutex reportsLock_;
    std::vector<std::string> reports_;
    session::StartUp startUp_;
    session::BoardBus bus_;
    std::vector<std::uint8_t> usartInput_;
    std::string path_;
    // Read before the board lock is taken, to refuse a closed session early.
    std::atomic<bool> closed_ = false;
};

}  // namespace pyv
