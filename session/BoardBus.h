#pragma once
// The bus operations on this adapter board: every operation of Bus carried
// out with the core's message sequences (core/BusSequences.h, the register
// steps, the EEPROM job) over the one lost-board link, on the session's one
// record. Like the window's record it starts at its load-time value and is
// never cleared: bytes a message does not set carry over.
//
// An operation that meets a failed exchange ends with BoardLost; the link
// stays lost until FindAgain finds the board again (velquor-cli never does:
// its command ends).

#include <deque>
#include <vector>

#include "core/Record.h"
#include "device/HIDLibrary.h"
#include "session/Bus.h"
#include "session/LostLink.h"

namespace session {

class BoardBus final : public Bus {
public:
    // lib: the device object to talk through, looked up already (FindBoard,
    // session/Lookup.h): velquor-cli's own, or the one HidLib the Python
    // package's sessions share.
    explicit BoardBus(HIDLibrary<dataexchange_t>& lib);

    void UsartConfigure(const seq::UsartSettings& settings) override;
    void UsartStart() override;
    void UsartStop() override;
    void UsartSend(const std::vector<std::uint8_t>& bytes) override;
    std::optional<std::uint8_t> UsartTake() override;

    void SpiConfigure(const seq::SpiSettings& settings) override;
    void SpiStop() override;
    std::vector<std::uint8_t> SpiRunLine(const SpiLineScan& line) override;
    std::optional<std::uint8_t> SpiTakeSlave() override;

    void I2cConfigure() override;
    void I2cDisable() override;
    std::vector<std::uint8_t> I2cRunSteps(const std::vector<I2cStep>& steps) override;
    std::vector<std::uint8_t> RegisterGet(mem::Device7 device, std::optional<std::uint8_t> reg,
                                          std::uint32_t count) override;
    void RegisterSet(mem::Device7 device, std::optional<std::uint8_t> reg,
                     const std::vector<std::uint8_t>& bytes) override;

    mem::RtcTime ClockGet(mem::Device7 device) override;
    void ClockSet(mem::Device7 device, const mem::RtcTime& time) override;

    void EepromRun(mem::EepromJob& job, mem::JobClock& clock, const EepromHooks& hooks) override;

    bool Release() override;
    std::vector<dataexchange_t> TakeSent() override { return link_.TakeSent(); }

    // Looks the board up again on the device object before an operation (a
    // caller whose operations are apart and may have lent the device object
    // to others meanwhile): BoardLost ("the board was lost") when it is
    // gone; otherwise the link reaches it again.
    void FindAgain();
    // The link, for velquor-cli's USART bridge and its JSON report
    // (KeepSent), and tests.
    LostLink& Link() { return link_; }
    dataexchange_t& Record() { return record_; }

private:
    // One poll of the USART: a value, acknowledged, or nothing.
    std::optional<std::uint8_t> UsartPoll();

    HIDLibrary<dataexchange_t>& lib_;
    LostLink link_;
    dataexchange_t record_ = ExchangeAtLoad;
    // Values a send took from the board on its way, for UsartTake.
    std::deque<std::uint8_t> usartHeld_;
};

}  // namespace session
