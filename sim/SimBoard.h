#pragma once
// A model of the adapter board's firmware as the host sees it through feature
// reports: presence, indicator, USART with a peer on the line, SPI master with
// a memory device, SPI slave input, an I2C bus with an EEPROM and a clock.
// Not thread-safe; the umockdev fixture serialises access itself.
//
// A reply carries bytes 0-7 of the last record written (the host carries them
// into its next message) and the board's own bytes 8 (value) and 9 (present /
// value waiting). A read with nothing waiting has byte 9 = 0.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Record.h"
#include "sim/SimClock.h"
#include "sim/SimEeprom.h"
#include "sim/SimSerialEeprom.h"

namespace sim {

class SimBoard {
public:
    // What the USART peer does with a byte the board transmits.
    enum class UsartPeerMode { Loopback, Silent };
    // A peer on the USART line: given each byte the board transmits, returns
    // the bytes it sends back (the loopback peer returns the byte itself).
    using UsartPeer = std::function<std::vector<std::uint8_t>(std::uint8_t)>;

    // Date and time for the I2C clock; tests may fix it.
    using TimeOfDay = ClockTime;
    using ClockSource = std::function<TimeOfDay()>;

    // One record on the wire, in the order the board saw them.
    enum class Direction { Written, Read };
    struct TraceEntry {
        Direction direction;
        dataexchange_t record;
    };

    // The board's notion of time for the parts' write cycles: the machine's
    // monotonic clock unless a test supplies its own.
    using Micros = std::chrono::microseconds;
    using TimeSource = std::function<Micros()>;

    SimBoard();

    // Host to board: one record arrived (a feature-report write).
    void Write(const dataexchange_t& record);
    // Board to host: the record a feature-report read returns now.
    dataexchange_t Read();

    // The board powered up again (plugged in after an unplug): every bus is
    // unconfigured and stopped, values that were waiting are gone, nothing
    // is being read. The memories, the clock and what was recorded stay.
    void PowerUp();

    // --- Peers and injection
    void SetUsartPeerMode(UsartPeerMode mode);
    // Replaces the peer; an empty function is a silent line.
    void SetUsartPeer(UsartPeer peer) { usartPeer_ = std::move(peer); }
    // Characters the peer sends to the board (offered to the host while the
    // USART runs).
    void InjectUsartReceive(const std::vector<std::uint8_t>& bytes);
    // Bytes an SPI master sends while the board is configured as slave.
    void InjectSpiSlaveReceive(const std::vector<std::uint8_t>& bytes);
    // An empty source restores the system's local time.
    void SetClockSource(ClockSource source);
    // An empty source restores the machine's monotonic clock.
    void SetTimeSource(TimeSource source);
    Micros Now() const { return timeSource_(); }

    // 24-series parts on the I2C bus (a 24C256 at 7-bit 0x50 from the
    // start). Adding a part replaces any part whose addresses it shares.
    SimSerialEeprom& AddSerialEeprom(const mem::EepromPart& part, std::uint8_t base7);
    std::vector<SimSerialEeprom>& SerialEeproms() { return serialEeproms_; }
    // The part answering on a 7-bit address, or nullptr.
    SimSerialEeprom* SerialEepromAt(std::uint8_t device7);
    // The contents of 24-series parts taken off the bus to make room for
    // another part, by part name: put back, a part finds its contents again
    // (sim/SimState.h keeps them between runs).
    std::map<std::string, std::vector<std::uint8_t>>& SpareEeproms() { return spareEeproms_; }

    // --- Inspection for tests and the trace of what the board saw
    // The records kept below grow with every exchange. With a limit set, each
    // list keeps at least its newest `limit` entries and never more than
    // twice that, so a long-running demo stays small; 0 keeps everything.
    void SetHistoryLimit(std::size_t limit) { historyLimit_ = limit; }
    const std::vector<dataexchange_t>& Written() const { return written_; }
    void ClearWritten() { written_.clear(); }
    // Every record written and every reply read, in order.
    const std::vector<TraceEntry>& Exchanges() const { return trace_; }
    void ClearExchanges() { trace_.clear(); }
    // Bytes put on the USART line by UsartTransmit.
    const std::vector<std::uint8_t>& UsartTransmitted() const { return usartTransmitted_; }
    // Received USART characters not yet acknowledged.
    std::size_t UsartPending() const { return usartRx_.size(); }
    std::size_t SpiSlavePending() const { return spiSlaveRx_.size(); }
    bool UsartStarted() const { return usartStarted_; }
    bool UsartConfigured() const { return usartConfigured_; }
    std::uint8_t UsartDivisor() const { return usartDivisor_; }
    std::uint8_t UsartDataBits() const { return usartDataBits_; }
    std::uint8_t UsartStopBitsIndex() const { return usartStopBits_; }
    std::uint8_t UsartParityIndex() const { return usartParity_; }
    std::uint8_t UsartModeIndex() const { return usartMode_; }
    bool SpiConfigured() const { return spiConfigured_; }
    bool SpiSlave() const { return spiSlave_; }
    std::uint8_t SpiSpeedIndex() const { return spiSpeedIndex_; }
    std::uint8_t SpiModeIndex() const { return spiModeIndex_; }
    std::uint8_t SpiMethodIndex() const { return spiMethodIndex_; }
    bool I2cEnabled() const { return i2cEnabled_; }
    int Greetings() const { return greetings_; }
    int Releases() const { return releases_; }
    // The last indicator step received, or -1; and every step in order.
    int LastIndicatorStep() const { return lastIndicatorStep_; }
    const std::vector<int>& IndicatorSteps() const { return indicatorSteps_; }
    std::vector<std::uint8_t>& SpiMemory() { return spiMemory_; }           // 256 bytes
    std::vector<std::uint8_t>& EepromMemory() { return eeprom_.Memory(); }  // 256 bytes, I2C 0x50/0x51
    SimClock& Clock() { return clock_; }
    // The small 256-byte memory answers on address bytes 50/51 (7-bit
    // 0x28), clear of the 24-series range at 7-bit 0x50-0x57 (bytes A0-AF).
    static constexpr std::uint8_t EepromAddress = 0x50;  // write address; read is 0x51
    static constexpr std::uint8_t ClockAddress = 0xD0;   // write address; read is 0xD1

private:
    // Which kind of reply the next read gives, set by the last message.
    enum class ReadContext { Polling, Presence, I2cRead };
    enum class I2cPhase { Idle, Address, Writing, ReadAddressed, NotAcknowledged };
    enum class I2cTarget { None, Eeprom, Clock, SerialEeprom };

    void Configure(const dataexchange_t& r);
    void Usart(const dataexchange_t& r);
    void Spi(const dataexchange_t& r);
    void I2c(const dataexchange_t& r);
    void Fetch(const dataexchange_t& r);
    void Service(const dataexchange_t& r);
    void I2cByteWritten(std::uint8_t value);
    std::uint8_t I2cByteRead();
    void I2cEndTransfer();
    std::uint8_t SpiMemoryAt(std::uint8_t address);

    // Appends to one of the recorded lists, dropping its oldest half when
    // the history limit is exceeded twice over.
    template <typename T>
    void Remember(std::vector<T>& list, const T& entry) {
        list.push_back(entry);
        if (historyLimit_ != 0 && list.size() >= 2 * historyLimit_)
            list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(historyLimit_));
    }

    std::size_t historyLimit_ = 0;
    std::vector<dataexchange_t> written_;
    std::vector<TraceEntry> trace_;
    dataexchange_t last_{};

    // USART
    UsartPeer usartPeer_;
    std::vector<std::uint8_t> usartTransmitted_;
    std::deque<std::uint8_t> usartRx_;
    bool usartOffered_ = false;
    bool usartConfigured_ = false;
    bool usartStarted_ = false;
    std::uint8_t usartDivisor_ = 0;
    std::uint8_t usartDataBits_ = 0;
    std::uint8_t usartStopBits_ = 0;
    std::uint8_t usartParity_ = 0;
    std::uint8_t usartMode_ = 0;

    // SPI
    std::vector<std::uint8_t> spiMemory_;
    std::deque<std::uint8_t> spiSlaveRx_;
    bool spiSlaveOffered_ = false;
    bool spiConfigured_ = false;
    bool spiSlave_ = false;
    std::uint8_t spiSpeedIndex_ = 0;
    std::uint8_t spiModeIndex_ = 0;
    std::uint8_t spiMethodIndex_ = 0;
    bool spiReadPending_ = false;
    std::uint8_t spiReadValue_ = 0;

    // I2C
    SimEeprom eeprom_;
    SimClock clock_;
    std::vector<SimSerialEeprom> serialEeproms_;
    std::map<std::string, std::vector<std::uint8_t>> spareEeproms_;
    SimSerialEeprom* i2cPart_ = nullptr;
    TimeSource timeSource_;
    bool i2cEnabled_ = false;
    I2cPhase i2cPhase_ = I2cPhase::Idle;
    I2cTarget i2cTarget_ = I2cTarget::None;
    bool i2cLastByte_ = false;

    // Service
    ReadContext context_ = ReadContext::Polling;
    int greetings_ = 0;
    int releases_ = 0;
    int lastIndicatorStep_ = -1;
    std::vector<int> indicatorSteps_;
};

}  // namespace sim
