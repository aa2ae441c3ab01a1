#include "SimBoard.h"

namespace sim {

namespace {

constexpr std::size_t SpiMemorySize = 256;

std::vector<std::uint8_t> Echo(std::uint8_t byte) { return {byte}; }

}  // namespace

SimBoard::SimBoard() : usartPeer_(Echo), spiMemory_(SpiMemorySize, 0xFF) {}

void SimBoard::Write(const dataexchange_t& record) {
    Remember(written_, record);
    Remember(trace_, TraceEntry{Direction::Written, record});
    last_ = record;
    context_ = ReadContext::Polling;
    switch (record[0]) {
        case 0: Configure(record); break;
        case 1: Usart(record); break;
        case 2: Spi(record); break;
        case 3: I2c(record); break;
        case 5: Service(record); break;
        case 6: Fetch(record); break;
        default: break;  // not a command of this firmware
    }
}

dataexchange_t SimBoard::Read() {
    dataexchange_t reply = last_;
    reply[8] = 0;
    reply[9] = 0;
    switch (context_) {
        case ReadContext::I2cRead:
            reply[8] = I2cByteRead();
            reply[9] = 1;
            if (i2cLastByte_) {
                // The master answered the last byte with NACK: the read is over.
                i2cLastByte_ = false;
                context_ = ReadContext::Polling;
            }
            break;
        case ReadContext::Presence:
            reply[9] = 1;
            break;
        case ReadContext::Polling:
            if (spiReadPending_) {
                reply[8] = spiReadValue_;
                reply[9] = 1;
            } else if (spiConfigured_ && spiSlave_ && !spiSlaveRx_.empty()) {
                reply[8] = spiSlaveRx_.front();
                reply[9] = 1;
                spiSlaveOffered_ = true;
            } else if (usartStarted_ && !usartRx_.empty()) {
                reply[8] = usartRx_.front();
                reply[9] = 1;
                usartOffered_ = true;
            }
            break;
    }
    Remember(trace_, TraceEntry{Direction::Read, reply});
    return reply;
}

void SimBoard::SetUsartPeerMode(UsartPeerMode mode) {
    usartPeer_ = mode == UsartPeerMode::Loopback ? UsartPeer(Echo) : UsartPeer();
}

void SimBoard::InjectUsartReceive(const std::vector<std::uint8_t>& bytes) {
    usartRx_.insert(usartRx_.end(), bytes.begin(), bytes.end());
}

void SimBoard::InjectSpiSlaveReceive(const std::vector<std::uint8_t>& bytes) {
    spiSlaveRx_.insert(spiSlaveRx_.end(), bytes.begin(), bytes.end());
}

void SimBoard::SetClockSource(ClockSource source) { clock_.SetSource(std::move(source)); }

// Command 0: byte 1 names the bus; selector 0 is the load-time greeting.
void SimBoard::Configure(const dataexchange_t& r) {
    switch (r[1]) {
        case 0:
            ++greetings_;
            break;
        case 1:
            usartConfigured_ = true;
            usartDivisor_ = r[2];
            usartDataBits_ = r[3];
            usartStopBits_ = r[4];
            usartParity_ = r[5];
            usartMode_ = r[6];
            break;
        case 2:
            spiConfigured_ = true;
            spiSpeedIndex_ = r[2];
            spiSlave_ = r[3] == 0;
            spiModeIndex_ = r[4];
            spiMethodIndex_ = r[5];
            spiSlaveOffered_ = false;
            break;
        case 3:
            i2cEnabled_ = true;
            I2cEndTransfer();
            i2cPhase_ = I2cPhase::Idle;
            break;
        default:
            break;
    }
}

// Command 1: byte 2 is stop (0), start (1) or transmit byte 7 (2).
void SimBoard::Usart(const dataexchange_t& r) {
    switch (r[2]) {
        case 0: usartStarted_ = false; break;
        case 1: usartStarted_ = true; break;
        case 2:
            Remember(usartTransmitted_, r[7]);
            if (usartPeer_) {
                const std::vector<std::uint8_t> answer = usartPeer_(r[7]);
                usartRx_.insert(usartRx_.end(), answer.begin(), answer.end());
            }
            break;
        default: break;
    }
}

// Command 2: byte 2 is stop (0) or write byte 7 at address byte 6 (1). Byte 1
// is not looked at: a write carries whatever the record held there.
void SimBoard::Spi(const dataexchange_t& r) {
    if (r[2] == 0) {
        spiConfigured_ = false;
        spiSlave_ = false;
        spiReadPending_ = false;
        spiSlaveOffered_ = false;
        return;
    }
    if (r[2] == 1 && !(spiConfigured_ && spiSlave_)) {
        SpiMemoryAt(r[6]);
        spiMemory_[r[6]] = r[7];
    }
}

// Command 3: byte 2 is disable (0), start condition (1), stop condition (2)
// or write byte 7 (3).
void SimBoard::I2c(const dataexchange_t& r) {
    switch (r[2]) {
        case 0:
            I2cEndTransfer();
            i2cPhase_ = I2cPhase::Idle;
            i2cEnabled_ = false;
            break;
        case 1:
            I2cEndTransfer();
            i2cPhase_ = I2cPhase::Address;
            break;
        case 2:
            I2cEndTransfer();
            i2cPhase_ = I2cPhase::Idle;
            break;
        case 3: I2cByteWritten(r[7]); break;
        default: break;
    }
}

// Command 6: byte 1 names what is fetched or acknowledged.
void SimBoard::Fetch(const dataexchange_t& r) {
    switch (r[1]) {
        case 1:  // UsartAck
            if (usartOffered_ && !usartRx_.empty()) usartRx_.pop_front();
            usartOffered_ = false;
            break;
        case 2:
            if (r[9] == 1) {  // SpiReadRequest: the transfer happens now
                spiReadValue_ = SpiMemoryAt(r[6]);
                spiReadPending_ = true;
            } else {  // SpiAck
                spiReadPending_ = false;
            }
            break;
        case 3:  // I2cReadBegin (byte 6 = 0) or I2cReadLast (byte 6 = 1)
            if (r[6] == 0 || r[6] == 1) {
                context_ = ReadContext::I2cRead;
                i2cLastByte_ = r[6] == 1;
            }
            break;
        case 4:  // SlaveAck
            if (spiSlaveOffered_ && !spiSlaveRx_.empty()) spiSlaveRx_.pop_front();
            spiSlaveOffered_ = false;
            break;
        default:
            break;
    }
}

// Command 5: Release (byte 2 = 6), otherwise an indicator step in byte 2.
// Indicator and PresencePoll look alike on the wire; either way the board
// shows the step and the next read reports it present.
void SimBoard::Service(const dataexchange_t& r) {
    if (r[2] == 6) {
        ++releases_;
    } else if (r[2] <= 4) {
        lastIndicatorStep_ = r[2];
        Remember(indicatorSteps_, static_cast<int>(r[2]));
    }
    context_ = ReadContext::Presence;
}

void SimBoard::I2cByteWritten(std::uint8_t value) {
    switch (i2cPhase_) {
        case I2cPhase::Address: {
            const std::uint8_t device = value & 0xFE;
            i2cTarget_ = device == EepromAddress ? I2cTarget::Eeprom
                         : device == ClockAddress ? I2cTarget::Clock
                                                  : I2cTarget::None;
            if (i2cTarget_ == I2cTarget::None) {
                i2cPhase_ = I2cPhase::NotAcknowledged;
            } else if (value & 1) {
                i2cPhase_ = I2cPhase::ReadAddressed;
                if (i2cTarget_ == I2cTarget::Clock) clock_.BeginRead();
            } else {
                i2cPhase_ = I2cPhase::Writing;
                if (i2cTarget_ == I2cTarget::Eeprom) eeprom_.BeginWrite();
                else clock_.BeginWrite();
            }
            break;
        }
        case I2cPhase::Writing:
            if (i2cTarget_ == I2cTarget::Eeprom) eeprom_.WriteByte(value);
            else if (i2cTarget_ == I2cTarget::Clock) clock_.WriteByte(value);
            break;
        default:
            break;  // no start condition, nobody answered, or a read transfer
    }
}

std::uint8_t SimBoard::I2cByteRead() {
    if (i2cPhase_ != I2cPhase::ReadAddressed) return 0xFF;  // nobody drives the bus: it reads high
    if (i2cTarget_ == I2cTarget::Eeprom) return eeprom_.ReadByte();
    if (i2cTarget_ == I2cTarget::Clock) return clock_.ReadByte();
    return 0xFF;
}

void SimBoard::I2cEndTransfer() {
    if (i2cTarget_ == I2cTarget::Clock) clock_.EndTransfer();
    i2cTarget_ = I2cTarget::None;
    i2cLastByte_ = false;
}

std::uint8_t SimBoard::SpiMemoryAt(std::uint8_t address) {
    // SpiMemory() hands out the vector itself; keep it addressable.
    if (spiMemory_.size() < SpiMemorySize) spiMemory_.resize(SpiMemorySize, 0xFF);
    return spiMemory_[address];
}

}  // namespace sim
