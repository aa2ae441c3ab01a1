#include "python/src/Session.h"

#include <thread>

#include "device/TraceWriter.h"
#include "core/BusSequences.h"
#include "core/EntryText.h"
#include "core/I2cLine.h"
#include "core/Messages.h"
#include "core/PlatformError.h"
#include "core/SpeedDivisor.h"
#include "core/SpiLine.h"
#include "device/BoardAccess.h"
#include "device/FindDevice.h"
#include "device/HidLib.h"
#include "device/NativePlatform.h"
#include "sim/SimPlatform.h"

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

// How long a reader waits between polls that found nothing, as the
// command-line program's listen does, and how often a long wait asks the
// interpreter whether it should stop.
constexpr auto PollPause = std::chrono::milliseconds(1);
constexpr auto CheckEvery = std::chrono::milliseconds(50);

// A read request is answered by the board within a few polls; this many
// without a value means it never came.
constexpr int SpiReplyPolls = 1000;

// The column a grammar's refusal names, if any (from 1).
std::optional<int> ColumnOf(const PlatformError& error) {
    if (error.Column() == 0) return std::nullopt;
    return static_cast<int>(error.Column());
}

// The steps of a register write and of a read, as the I2C page's line form
// "A<dev> M<reg> D<data>..." and "A<dev> M<reg> A<dev|1> R<n>" puts them on
// the bus: whole address bytes, a stop and a new start before the read.
std::vector<I2cStep> WriteSteps(std::uint8_t address, const std::vector<std::uint8_t>& bytes) {
    std::vector<I2cStep> steps{{I2cAction::StartCondition},
                               {I2cAction::WriteByte, static_cast<std::uint8_t>(address << 1)}};
    for (const std::uint8_t b : bytes) steps.push_back({I2cAction::WriteByte, b});
    steps.push_back({I2cAction::StopCondition});
    return steps;
}

std::vector<I2cStep> ReadSteps(std::uint8_t address, std::optional<std::uint8_t> reg, std::size_t count) {
    std::vector<I2cStep> steps;
    if (reg) {
        steps = {{I2cAction::StartCondition},
                 {I2cAction::WriteByte, static_cast<std::uint8_t>(address << 1)},
                 {I2cAction::WriteByte, *reg},
                 {I2cAction::StopCondition}};
    }
    steps.push_back({I2cAction::StartCondition});
    steps.push_back({I2cAction::WriteByte, static_cast<std::uint8_t>((address << 1) | 1)});
    steps.push_back({I2cAction::ReadBegin});
    for (std::size_t i = 1; i < count; ++i) steps.push_back({I2cAction::ReadNext});
    steps.push_back({I2cAction::ReadLast});
    steps.push_back({I2cAction::ReadFinal});
    steps.push_back({I2cAction::StopCondition});
    return steps;
}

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

}  // namespace

std::vector<DeviceEntry> ListDevices(bool simulate) {
    sim::DemoSetup demo;
    std::shared_ptr<device::HidPlatform> platform;
    if (simulate) {
        demo = sim::MakeDemoSetup();
        platform = demo.platform;
    } else {
        platform = device::MakeNativePlatform();
    }
    std::lock_guard lock(BoardLock());
    // The listing's own platform: a session hands HidLib its own back on its
    // next call, and looks the board up again.
    HidLib.UsePlatform(platform);
    HidLib.SetExchangeObserver(nullptr);
    boundOwner = &boundOwner;

    std::vector<DeviceEntry> entries;
    HidLib.Enumerate();
    const std::string identity = DeviceIdentity();
    bool board = false;
    for (const std::string& path : HidLib.DevicePaths) {
        DeviceEntry e;
        e.path = path;
        e.description = HidLib.DeviceNames[path];
        e.board = !board && e.description == identity;
        board = board || e.board;
        if (!e.board) {
            if (const std::optional<std::string> why = WhyUnopened(HidLib, path)) {
                e.opens = false;
                e.reason = *why;
                e.description.clear();
            }
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::uint8_t UsartDivisor(std::int64_t baudrate) {
    if (baudrate < UsartMinSpeed || baudrate > UsartMaxSpeed)
        throw SpeedOutOfRange("the board's USART runs at " + std::to_string(UsartMinSpeed) + " to " +
                              std::to_string(UsartMaxSpeed) + " bit/s, not " + std::to_string(baudrate));
    return UsartSpeedDivisorByte(static_cast<std::int32_t>(baudrate));
}

double UsartRealRate(std::uint8_t divisor) { return static_cast<double>(UsartMaxSpeed) / (divisor + 1); }

Session::Session(bool simulate, const std::string& trace) {
    if (simulate) {
        sim::DemoSetup demo = sim::MakeDemoSetup();
        sim_ = demo.platform;
        simBoard_ = demo.board;
        platform_ = sim_;
    } else {
        platform_ = device::MakeNativePlatform();
    }
    if (!trace.empty()) {
        trace_ = std::make_unique<TraceWriter>(trace, TraceWriter::Clock::now());
        if (!trace_->Ok()) throw std::runtime_error("cannot open trace file '" + trace + "': " + trace_->OpenError());
    }
    std::lock_guard lock(BoardLock());
    Bind();
    if (!FindDevice(HidLib)) {
        std::string text = "no board found";
        const std::string hint = BoardAccessHint(HidLib);
        if (!hint.empty()) text += ": " + hint;
        // Nothing of ours may stay in HidLib.
        HidLib.SetExchangeObserver(nullptr);
        boundOwner = nullptr;
        throw BoardNotFound(text);
    }
    path_ = HidLib.CurrentPath;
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
    if (boundOwner == this || FindOnBind()) {
        // As the programs do when they end: the board leaves any bus.
        msg::Release(record_);
        HidLib.SendRecord(&record_);
    }
    if (boundOwner == this) {
        HidLib.SetExchangeObserver(nullptr);
        HidLib.ForgetIdentified();
        boundOwner = nullptr;
    }
}

bool Session::FindOnBind() {
    Bind();
    return FindDevice(HidLib);
}

void Session::Bind() {
    if (boundOwner != this) {
        HidLib.UsePlatform(platform_);
        boundOwner = this;
    }
    HidLib.GuardExchanges(true);
    if (trace_) {
        TraceWriter* writer = trace_.get();
        HidLib.SetExchangeObserver(
            [writer](char direction, const dataexchange_t& record, bool ok) { writer->Record(direction, record, ok); });
    } else {
        HidLib.SetExchangeObserver(nullptr);
    }
}

std::unique_lock<std::mutex> Session::Claim() {
    if (closed_) throw SessionClosed();
    std::unique_lock lock(BoardLock());
    if (closed_) throw SessionClosed();
    if (!FindOnBind()) throw BoardLost();
    lost_ = false;
    return lock;
}

bool Session::SendRecord(const dataexchange_t& r) {
    if (!lost_ && HidLib.SendRecord(&r)) return true;
    lost_ = true;
    return false;
}

bool Session::ReceiveRecord(dataexchange_t& r) {
    if (!lost_ && HidLib.ReceiveRecord(&r)) return true;
    lost_ = true;
    return false;
}

void Session::Require(bool wentThrough) const {
    if (!wentThrough || lost_) throw BoardLost();
}

// --- USART

void Session::UsartConfigure(std::uint8_t divisor, std::uint8_t dataBits, std::uint8_t stopBitsIndex,
                             std::uint8_t parityIndex, std::uint8_t modeIndex) {
    const auto lock = Claim();
    seq::UsartSettings s;
    s.divisor = divisor;
    s.dataBits = dataBits;
    s.stopBitsIndex = stopBitsIndex;
    s.parityIndex = parityIndex;
    s.modeIndex = modeIndex;
    Require(seq::UsartConfigure(*this, record_, s));
}

void Session::UsartStart() {
    const auto lock = Claim();
    Require(seq::UsartStart(*this, record_));
}

void Session::UsartStop() {
    const auto lock = Claim();
    Require(seq::UsartStop(*this, record_));
}

void Session::UsartWrite(const std::vector<std::uint8_t>& bytes) {
    const auto lock = Claim();
    Require(seq::UsartSendBytes(*this, record_, bytes));
}

void Session::UsartDrain() {
    for (;;) {
        Require(ReceiveRecord(record_));
        const std::optional<std::uint8_t> value = seq::UsartTakeValue(*this, record_);
        Require();
        if (!value) return;
        usartInput_.push_back(*value);
    }
}

std::vector<std::uint8_t> Session::UsartRead(std::size_t size, std::optional<double> timeout, const WaitCheck& check) {
    const auto deadline = timeout ? SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                             std::chrono::duration<double>(*timeout))
                                  : SteadyClock::time_point::max();
    Waiter waiter(check);
    std::vector<std::uint8_t> out;
    for (;;) {
        {
            const auto lock = Claim();
            while (out.size() < size && !usartInput_.empty()) {
                out.push_back(usartInput_.front());
                usartInput_.pop_front();
            }
            if (out.size() < size) {
                UsartDrain();
                while (out.size() < size && !usartInput_.empty()) {
                    out.push_back(usartInput_.front());
                    usartInput_.pop_front();
                }
            }
        }
        if (out.size() >= size || SteadyClock::now() >= deadline) return out;
        waiter.Pause();
    }
}

std::size_t Session::UsartInWaiting() {
    const auto lock = Claim();
    UsartDrain();
    return usartInput_.size();
}

void Session::UsartResetInput() {
    const auto lock = Claim();
    UsartDrain();
    usartInput_.clear();
}

// --- SPI

void Session::SpiConfigure(std::uint8_t speedIndex, std::uint8_t roleIndex, std::uint8_t modeIndex,
                           std::uint8_t methodIndex) {
    const auto lock = Claim();
    seq::SpiSettings s;
    s.speedIndex = speedIndex;
    s.roleIndex = roleIndex;
    s.modeIndex = modeIndex;
    s.methodIndex = methodIndex;
    Require(seq::SpiConfigure(*this, record_, s));
}

void Session::SpiStop() {
    const auto lock = Claim();
    Require(seq::SpiStop(*this, record_));
}

void Session::SpiWrite(std::uint8_t address, const std::vector<std::uint8_t>& data) {
    SpiLineScan scan;
    scan.address = address;
    for (const std::uint8_t b : data) scan.steps.push_back({SpiStep::Kind::Write, b});
    const auto lock = Claim();
    // Writes only: the whole line is one run.
    for (std::size_t next = 0; next < scan.steps.size();)
        static_cast<void>(seq::SpiSendRun(*this, record_, scan, next));
    Require();
}

std::vector<std::uint8_t> Session::SpiRead(std::uint8_t address, std::size_t count) {
    // One read request at a time: the board answers each before the next.
    SpiLineScan scan;
    scan.address = address;
    scan.steps.push_back({SpiStep::Kind::ReadRequest});
    std::vector<std::uint8_t> out;
    out.reserve(count);
    const auto lock = Claim();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t next = 0;
        // One read request: the run ends with it, and its value is fetched here.
        static_cast<void>(seq::SpiSendRun(*this, record_, scan, next));
        Require();
        std::optional<std::uint8_t> value;
        for (int poll = 0; !value && poll < SpiReplyPolls; ++poll) {
            Require(ReceiveRecord(record_));
            value = seq::SpiTakeValue(*this, record_, seq::SpiAckFor::Master);
            Require();
        }
        if (!value) throw std::runtime_error("the board did not answer the SPI read request");
        out.push_back(*value);
    }
    return out;
}

std::vector<std::uint8_t> Session::SpiListen(double timeout, std::optional<std::size_t> count, const WaitCheck& check) {
    const auto deadline =
        SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(timeout));
    Waiter waiter(check);
    std::vector<std::uint8_t> out;
    for (;;) {
        {
            const auto lock = Claim();
            for (;;) {
                if (count && out.size() >= *count) return out;
                Require(ReceiveRecord(record_));
                const std::optional<std::uint8_t> value = seq::SpiTakeValue(*this, record_, seq::SpiAckFor::Slave);
                Require();
                if (!value) break;
                out.push_back(*value);
            }
        }
        if (SteadyClock::now() >= deadline) return out;
        waiter.Pause();
    }
}

// --- I2C

void Session::I2cConfigure() {
    const auto lock = Claim();
    Require(seq::I2cConfigure(*this, record_));
}

void Session::I2cDisable() {
    const auto lock = Claim();
    Require(seq::I2cDisable(*this, record_));
}

void Session::RunI2c(const std::vector<I2cStep>& steps, std::vector<std::uint8_t>* read) {
    // A failed exchange ends the call with BoardLost, so every byte handed
    // back came from the board.
    seq::I2cSendSteps(*this, record_, steps, [read](std::optional<std::uint8_t> value, bool) {
        if (read) read->push_back(value.value_or(0));
    });
    Require();
}

std::vector<std::uint8_t> Session::I2cRead(std::uint8_t address, std::optional<std::uint8_t> reg, std::size_t count) {
    std::vector<std::uint8_t> out;
    if (count == 0) return out;
    out.reserve(count);
    const std::vector<I2cStep> steps = ReadSteps(address, reg, count);
    const auto lock = Claim();
    RunI2c(steps, &out);
    return out;
}

void Session::I2cWrite(std::uint8_t address, const std::vector<std::uint8_t>& bytes) {
    const std::vector<I2cStep> steps = WriteSteps(address, bytes);
    const auto lock = Claim();
    RunI2c(steps, nullptr);
}

std::vector<std::uint8_t> Session::I2cTransfer(const std::string& line) {
    // Read whole before anything goes out.
    // Python hands its text over as UTF-8; the grammar reads characters.
    const I2cLineScan scan = ScanI2cLine(DecodeUtf8(line).text);
    if (scan.error) throw LineRefused(scan.error->what(), line, ColumnOf(*scan.error));
    std::vector<std::uint8_t> out;
    const auto lock = Claim();
    RunI2c(scan.steps, &out);
    return out;
}

// --- The simulated board

void Session::SimulateUnplug() {
    if (!sim_) throw std::logic_error("only the simulated board can be unplugged");
    std::lock_guard lock(BoardLock());
    for (std::size_t i = 0; i < sim_->InterfaceCount(); ++i)
        if (sim_->Interface(i).path == path_) sim_->Unplug(i);
}

void Session::SimulateReplug() {
    if (!sim_) throw std::logic_error("only the simulated board can be plugged in");
    std::lock_guard lock(BoardLock());
    for (std::size_t i = 0; i < sim_->InterfaceCount(); ++i)
        if (sim_->Interface(i).path == path_) sim_->Replug(i);
}

}  // namespace pyv
