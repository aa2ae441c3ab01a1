#include "session/BoardBus.h"

#include <algorithm>
#include <array>

#include "core/Messages.h"
#include "core/PlatformError.h"
#include "core/UsartPacing.h"
#include "device/FindDevice.h"

namespace session {

BoardBus::BoardBus(HIDLibrary<dataexchange_t>& lib) : lib_(lib), link_(lib) {}

void BoardBus::FindAgain() {
    if (!FindDevice(lib_)) throw BoardLost();
    link_.Found();
}

// --- USART

void BoardBus::UsartConfigure(const seq::UsartSettings& settings) {
    link_.Require(seq::UsartConfigure(link_, record_, settings));
}

void BoardBus::UsartStart() { link_.Require(seq::UsartStart(link_, record_)); }

void BoardBus::UsartStop() { link_.Require(seq::UsartStop(link_, record_)); }

// A long send reads the board after every UsartSendsPerRead transmits, so
// the board's receive buffer does not overflow meanwhile; what it held is
// kept, in order, for the next UsartTake calls.
void BoardBus::UsartSend(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(UsartSendsPerRead, bytes.size() - at);
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        link_.Require(seq::UsartSendBytes(link_, record_, std::vector<std::uint8_t>(from, from + n)));
        at += n;
        if (at == bytes.size()) break;
        // At most a run's worth a time: a peer that never stops sending does
        // not hold the send up.
        for (std::size_t taken = 0; taken < UsartSendsPerRead; ++taken) {
            const std::optional<std::uint8_t> value = UsartPoll();
            if (!value) break;
            usartHeld_.push_back(*value);
        }
    }
}

std::optional<std::uint8_t> BoardBus::UsartTake() {
    if (!usartHeld_.empty()) {
        const std::uint8_t value = usartHeld_.front();
        usartHeld_.pop_front();
        return value;
    }
    return UsartPoll();
}

std::optional<std::uint8_t> BoardBus::UsartPoll() {
    link_.Require(link_.ReceiveRecord(record_));
    const std::optional<std::uint8_t> value = seq::UsartTakeValue(link_, record_);
    link_.Require();
    return value;
}

// --- SPI

void BoardBus::SpiConfigure(const seq::SpiSettings& settings) {
    link_.Require(seq::SpiConfigure(link_, record_, settings));
}

void BoardBus::SpiStop() { link_.Require(seq::SpiStop(link_, record_)); }

std::vector<std::uint8_t> BoardBus::SpiRunLine(const SpiLineScan& line) {
    std::vector<std::uint8_t> read;
    std::size_t next = 0;
    for (;;) {
        const bool awaitsValue = seq::SpiSendRun(link_, record_, line, next);
        link_.Require();
        if (!awaitsValue) return read;
        // The request's value: one reply after another until it comes, then
        // on until a reply brings none, for at most SpiReplyPolls replies
        // more (a board whose flag never clears must not hold the call
        // forever).
        const std::size_t before = read.size();
        for (int poll = 0, after = 0;; ++poll) {
            if (read.size() == before && poll == SpiReplyPolls) throw NoReply(std::move(read));
            if (read.size() != before && ++after > SpiReplyPolls) break;
            link_.Require(link_.ReceiveRecord(record_));
            const std::optional<std::uint8_t> value = seq::SpiTakeValue(link_, record_, seq::SpiAckFor::Master);
            link_.Require();
            if (value) read.push_back(*value);
            else if (read.size() != before) break;
        }
    }
}

std::optional<std::uint8_t> BoardBus::SpiTakeSlave() {
    link_.Require(link_.ReceiveRecord(record_));
    const std::optional<std::uint8_t> value = seq::SpiTakeValue(link_, record_, seq::SpiAckFor::Slave);
    link_.Require();
    return value;
}

// --- I2C

void BoardBus::I2cConfigure() { link_.Require(seq::I2cConfigure(link_, record_)); }

void BoardBus::I2cDisable() { link_.Require(seq::I2cDisable(link_, record_)); }

std::vector<std::uint8_t> BoardBus::I2cRunSteps(const std::vector<I2cStep>& steps) {
    // A failed exchange ends the call with BoardLost, so every byte handed
    // back came from the board.
    std::vector<std::uint8_t> read;
    seq::I2cSendSteps(link_, record_, steps,
                      [&read](std::optional<std::uint8_t> value, bool) { read.push_back(value.value_or(0)); });
    link_.Require();
    return read;
}

std::vector<std::uint8_t> BoardBus::RegisterGet(mem::Device7 device, std::optional<std::uint8_t> reg,
                                                std::uint32_t count) {
    const std::uint8_t device7 = mem::CheckedAddress(device);
    if (count == 0) return {};
    return I2cRunSteps(mem::RegisterReadSteps(device7, reg, count));
}

void BoardBus::RegisterSet(mem::Device7 device, std::optional<std::uint8_t> reg,
                           const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t device7 = mem::CheckedAddress(device);
    I2cRunSteps(mem::RegisterWriteSteps(device7, reg, bytes));
}

// --- The clock

mem::RtcTime BoardBus::ClockGet(mem::Device7 device) {
    const std::vector<std::uint8_t> read = RegisterGet(device, 0, 7);
    std::array<std::uint8_t, 7> registers{};
    std::copy_n(read.begin(), std::min<std::size_t>(read.size(), registers.size()), registers.begin());
    if (std::all_of(registers.begin(), registers.end(), [](std::uint8_t b) { return b == 0xFF; }))
        throw NoDevice("clock", mem::CheckedAddress(device));
    return mem::TimeFromRegisters(registers);
}

void BoardBus::ClockSet(mem::Device7 device, const mem::RtcTime& time) {
    mem::CheckedAddress(device);
    const std::array<std::uint8_t, 7> registers = mem::RegistersFromTime(time);
    RegisterSet(device, 0, std::vector<std::uint8_t>(registers.begin(), registers.end()));
}

// --- EEPROM jobs

void BoardBus::EepromRun(mem::EepromJob& job, mem::JobClock& clock, const EepromHooks& hooks) {
    for (;;) {
        mem::EepromJob::State state;
        try {
            // The job stops only between units, whatever the budget.
            state = job.Step(link_, record_, clock, SIZE_MAX);
        } catch (const PlatformError&) {
            // The job's "the board did not answer" is the lost board.
            link_.Require();
            throw;
        }
        link_.Require();
        if (state == mem::EepromJob::State::Finished) return;
        if (hooks.betweenUnits && hooks.betweenUnits(job)) job.Cancel();
        if (state == mem::EepromJob::State::Waiting) {
            const mem::Micros left = job.WaitUntil() - clock.Now();
            if (left.count() > 0) clock.Sleep(left);
        }
    }
}

// --- The session

bool BoardBus::Release() {
    msg::Release(record_);
    return lib_.SendRecord(&record_);
}

}  // namespace session
