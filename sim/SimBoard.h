#pragma once
// A model of the adapter board's firmware as the host sees it through feature
// reports: presence, indicator, USART with a peer on the line, SPI master with
// a memory device, SPI slave input, an I2C bus with an EEPROM and a clock.
// Not thread-safe; the umockdev fixture serialises access itself.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "device/dataexchange.h"

namespace sim {

class SimBoard {
public:
    // What the USART peer does with a byte the board transmits.
    enum class UsartPeerMode { Loopback, Silent };

    // Time of day for the I2C clock; tests may fix it.
    struct TimeOfDay { int hours = 12; int minutes = 34; int seconds = 56; };
    using ClockSource = std::function<TimeOfDay()>;

    SimBoard();

    // Host to board: one record arrived (a feature-report write).
    void Write(const dataexchange_t& record);
    // Board to host: the record a feature-report read returns now.
    dataexchange_t Read();

    // --- Peers and injection
    void SetUsartPeerMode(UsartPeerMode mode);
    // Characters the peer sends to the board (received when the USART runs).
    void InjectUsartReceive(const std::vector<std::uint8_t>& bytes);
    // Bytes an SPI master sends while the board is configured as slave.
    void InjectSpiSlaveReceive(const std::vector<std::uint8_t>& bytes);
    void SetClockSource(ClockSource source);

    // --- Inspection for tests and the trace of what the board saw
    const std::vector<dataexchange_t>& Written() const { return written_; }
    void ClearWritten() { written_.clear(); }
    // Bytes put on the USART line by UsartTransmit while started.
    const std::vector<std::uint8_t>& UsartTransmitted() const { return usartTransmitted_; }
    bool UsartStarted() const { return usartStarted_; }
    std::uint8_t UsartDivisor() const { return usartDivisor_; }
    bool SpiConfigured() const { return spiConfigured_; }
    bool SpiSlave() const { return spiSlave_; }
    std::uint8_t SpiSpeedIndex() const { return spiSpeedIndex_; }
    bool I2cEnabled() const { return i2cEnabled_; }
    // The last indicator step received, or -1.
    int LastIndicatorStep() const { return lastIndicatorStep_; }
    std::vector<std::uint8_t>& SpiMemory() { return spiMemory_; }      // 256 bytes
    std::vector<std::uint8_t>& EepromMemory() { return eeprom_; }      // 256 bytes, I2C 0x50/0x51
    static constexpr std::uint8_t EepromAddress = 0x50;                // write address; read is 0x51
    static constexpr std::uint8_t ClockAddress = 0xD0;                 // write address; read is 0xD1

private:
    // ... implementation state (see SimBoard.cpp)
    std::vector<dataexchange_t> written_;
    std::vector<std::uint8_t> usartTransmitted_;
    std::deque<std::uint8_t> usartRx_;
    std::deque<std::uint8_t> spiSlaveRx_;
    std::vector<std::uint8_t> spiMemory_;
    std::vector<std::uint8_t> eeprom_;
    UsartPeerMode usartPeerMode_ = UsartPeerMode::Loopback;
    ClockSource clock_;
    bool usartStarted_ = false;
    std::uint8_t usartDivisor_ = 0;
    bool spiConfigured_ = false;
    bool spiSlave_ = false;
    std::uint8_t spiSpeedIndex_ = 0;
    bool i2cEnabled_ = false;
    int lastIndicatorStep_ = -1;
    dataexchange_t reply_{};
};

}  // namespace sim
