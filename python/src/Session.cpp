#include "python/src/Session.h"

#include <chrono>
#include <thread>

#include "core/PlatformError.h"
#include "device/HidLib.h"

namespace pyv {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Guards HidLib and everything a session does with it; whoever holds it may
// exchange records. Sessions and the device listing take it.
std::mutex& BoardLock() {
    static std::mutex lock;
    return lock;
}

// The session (or listing) HidLib was last handed to; only compared, never
// dereferenced.
const void* boundOwner = nullptr;

// How long a reader waits between polls that found nothing, as velquor-cli's
// listen does, and how often a long wait asks the interpreter whether it
// should stop.
constexpr auto PollPause = std::chrono::milliseconds(1);
constexpr auto CheckEvery = std::chrono::milliseconds(50);

// Waits between polls without the lock; runs check now and then.
class Waiter {
public:
    explicit Waiter(const WaitCheck& check) : check_(check), lastCheck_(SteadyClock::now()) {}
    void Pause() {
        std::this_thread::sleep_for(PollPause);
        const auto now = SteadyClock::now();
        if (check_ && now - lastCheck_ >= CheckEvery) {
            lastCheck_ = now;
            check_();
        }
    }

private:
    const WaitCheck& check_;
    SteadyClock::time_point lastCheck_;
};

SteadyClock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

session::DeviceList ListDevices(const session::StartOptions& options) {
    session::StartUp startUp(options, {});
    std::lock_guard lock(BoardLock());
    // The listing's own platform: a session hands HidLib its own back on its
    // next call, and looks the board up again.
    HidLib.UsePlatform(startUp.Platform());
    HidLib.SetExchangeObserver(nullptr);
    boundOwner = &boundOwner;
    return session::ListDevices(HidLib);
}

Session::Session(const session::StartOptions& options)
    : startUp_(options,
               [this](const std::string& message) {
                   std::lock_guard lock(reportsLock_);
                   reports_.push_back(message);
               }),
      bus_(HidLib) {
    std::lock_guard lock(BoardLock());
    try {
        HidLib.UsePlatform(startUp_.Platform());
        boundOwner = this;
        startUp_.Trace(HidLib, TraceWriter::Clock::now());
        Bind();
        path_ = session::FindBoard(HidLib);
    } catch (...) {
        // Nothing of ours may stay in HidLib.
        HidLib.SetExchangeObserver(nullptr);
        boundOwner = nullptr;
        throw;
    }
}

Session::~Session() {
    try {
        Close();
    } catch (...) {
        // The board may be gone; the session ends all the same.
    }
}

void Session::Close() {
    if (closed_) return;
    std::lock_guard lock(BoardLock());
    closed_ = true;
    bool reached = boundOwner == this;
    if (!reached) {
        Bind();
        try {
            session::FindBoard(HidLib);
            reached = true;
        } catch (const session::BoardNotFound&) {
            // Gone: nothing to release.
        }
    }
    // As the programs do when they end: the board leaves any bus.
    if (reached) bus_.Release();
    if (boundOwner == this) {
        startUp_.Finish(HidLib);
        HidLib.SetExchangeObserver(nullptr);
        HidLib.ForgetIdentified();
        boundOwner = nullptr;
    }
}

void Session::Bind() {
    if (boundOwner != this) {
        HidLib.UsePlatform(startUp_.Platform());
        boundOwner = this;
    }
    HidLib.GuardExchanges(true);
    HidLib.SetExchangeObserver(startUp_.TraceObserver());
}

std::unique_lock<std::mutex> Session::Claim() {
    if (closed_) throw SessionClosed();
    std::unique_lock lock(BoardLock());
    if (closed_) throw SessionClosed();
    Bind();
    bus_.FindAgain();
    return lock;
}

std::vector<std::string> Session::TakeReports() {
    std::lock_guard lock(reportsLock_);
    return std::exchange(reports_, {});
}

// --- USART

void Session::UsartFetch() { bus_.UsartDrain(usartInput_); }

std::vector<std::uint8_t> Session::UsartRead(std::size_t size, std::optional<double> timeout, const WaitCheck& check) {
    const auto deadline = timeout ? SteadyClock::now() + Seconds(*timeout) : SteadyClock::time_point::max();
    Waiter waiter(check);
    std::vector<std::uint8_t> out;
    const auto take = [&] {
        const std::size_t n = std::min(size - out.size(), usartInput_.size());
        out.insert(out.end(), usartInput_.begin(), usartInput_.begin() + static_cast<std::ptrdiff_t>(n));
        usartInput_.erase(usartInput_.begin(), usartInput_.begin() + static_cast<std::ptrdiff_t>(n));
    };
    for (;;) {
        {
            const auto lock = Claim();
            take();
            if (out.size() < size) {
                UsartFetch();
                take();
            }
        }
        if (out.size() >= size || SteadyClock::now() >= deadline) return out;
        waiter.Pause();
    }
}

std::size_t Session::UsartInWaiting() {
    const auto lock = Claim();
    UsartFetch();
    return usartInput_.size();
}

void Session::UsartResetInput() {
    const auto lock = Claim();
    UsartFetch();
    usartInput_.clear();
}

// --- SPI

std::vector<std::uint8_t> Session::SpiListen(double timeout, std::optional<std::size_t> count, const WaitCheck& check) {
    std::vector<std::uint8_t> out;
    Waiter waiter(check);
    std::unique_lock<std::mutex> lock = Claim();
    session::ListenOptions options;
    options.count = count;
    options.timeout = Seconds(timeout);
    options.onValue = [&out](std::uint8_t value) { out.push_back(value); };
    options.pause = [&] {
        // Others use the board while this one waits.
        lock.unlock();
        waiter.Pause();
        lock = Claim();
    };
    session::Listen(bus_, session::ListenTo::SpiSlave, options);
    return out;
}

// --- EEPROM jobs

EepromOutcome Session::EepromRun(const mem::JobOrder& order, const WaitCheck& check) {
    std::optional<mem::EepromJob> job;
    try {
        job.emplace(order);
    } catch (const PlatformError& e) {
        // The range, the data or the address does not fit the part.
        throw std::invalid_argument(e.what());
    }
    mem::SteadyJobClock clock;
    std::exception_ptr stopped;
    std::unique_lock<std::mutex> lock = Claim();
    session::EepromHooks hooks;
    hooks.betweenUnits = [&](const mem::EepromJob& running) {
        // At a progress point inside a read the part is still addressed:
        // the board stays ours, only Ctrl+C is looked at.
        if (!running.BusIdle()) {
            if (check && !stopped) {
                try {
                    check();
                } catch (...) {
                    stopped = std::current_exception();
                    return true;
                }
            }
            return false;
        }
        // The bus is idle: others may use the board, and a write cycle is
        // waited out without it.
        lock.unlock();
        const mem::Micros wait = running.WaitUntil() - clock.Now();
        if (running.CurrentState() == mem::EepromJob::State::Waiting && wait.count() > 0) clock.Sleep(wait);
        bool cancel = false;
        if (check && !stopped) {
            try {
                check();
            } catch (...) {
                // Let the job end with the bus idle, then stop.
                stopped = std::current_exception();
                cancel = true;
            }
        }
        lock = Claim();
        return cancel;
    };
    bus_.EepromRun(*job, clock, hooks);
    lock.unlock();
    if (stopped) std::rethrow_exception(stopped);
    EepromOutcome out;
    out.data = job->Data();
    out.done = job->Done();
    out.total = job->Total();
    out.mismatchCount = job->MismatchCount();
    out.mismatches.assign(job->Mismatches().begin(), job->Mismatches().end());
    return out;
}

// --- The simulated board

void Session::SimulateUnplug() {
    const sim::DemoSetup& demo = startUp_.Demo();
    if (!demo.platform) throw std::logic_error("only the simulated board can be unplugged");
    std::lock_guard lock(BoardLock());
    demo.platform->Unplug(demo.boardIndex);
}

void Session::SimulateReplug() {
    const sim::DemoSetup& demo = startUp_.Demo();
    if (!demo.platform) throw std::logic_error("only the simulated board can be plugged in");
    std::lock_guard lock(BoardLock());
    demo.platform->Replug(demo.boardIndex);
}

}  // namespace pyv
