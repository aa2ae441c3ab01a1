/*
 * Simulates the board's firmware behind HID feature reports. Write remembers each host record and
 * hands it, by its command byte, to the configure, USART, SPI, I2C, service or fetch handler,
 * which change the board's state. Read builds its reply from the last record written and from the
 * read context left behind. Every Write resets that context to polling, so the context a Fetch or
 * Service sets lasts only until the next Write. I2C bytes pass through a phase machine that routes
 * them to the built-in EEPROM, the clock or an added serial EEPROM.
 */
#include "SimBoard.h"

#include "core/Protocol.h"

namespace sim {

using namespace proto;

namespace {

// Addresses are uint8_t, so 256 cells cover every SPI address.
constexpr std::size_t SpiMemorySize = 256;

std::vector<std::uint8_t> Echo(std::uint8_t byte) { return {byte}; }

SimBoard::Micros SteadyNow() {
    return std::chrono::duration_cast<SimBoard::Micros>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

// At the start the USART loops back, SPI memory reads as erased (0xFF), time comes from the steady
// clock, and a 24C256 answers from base 0x50.
SimBoard::SimBoard() : usartPeer_(Echo), spiMemory_(SpiMemorySize, 0xFF), timeSource_(SteadyNow) {
    AddSerialEeprom(*mem::FindPart("24C256"), 0x50);
}

// An empty source falls back to the steady clock.
void SimBoard::SetTimeSource(TimeSource source) { timeSource_ = source ? std::move(source) : TimeSource(SteadyNow); }

SimSerialEeprom& SimBoard::AddSerialEeprom(const mem::EepromPart& part, std::uint8_t base7) {
    // Any transfer in progress is ended first, because erasing and pushing below can move the part
    // that i2cPart_ points to.
    I2cEndTransfer();
    SimSerialEeprom added(part, base7);
    // Any part that answers an address the new part also answers is removed, so no two parts share
    // an address and SerialEepromAt's first match is the only one.
    std::erase_if(serialEeproms_, [&](const SimSerialEeprom& e) {
        for (std::uint8_t a = 0; a < 0x80; ++a)
            if (e.Answers(a) && added.Answers(a)) return true;
        return false;
    });
    serialEeproms_.push_back(std::move(added));
    // This reference holds only until the next AddSerialEeprom.
    return serialEeproms_.back();
}

SimSerialEeprom* SimBoard::SerialEepromAt(std::uint8_t device7) {
    for (SimSerialEeprom& e : serialEeproms_)
        if (e.Answers(device7)) return &e;
    return nullptr;
}

void SimBoard::Write(const dataexchange_t& record) {
    Remember(written_, record);
    Remember(trace_, TraceEntry{Direction::Written, record});
    last_ = record;
    // Each write clears the read context set before it; Fetch and Service set it again for the
    // reads they prepare.
    context_ = ReadContext::Polling;
    switch (record[field::Command]) {
        case command::Configure: Configure(record); break;
        case command::Usart: Usart(record); break;
        case command::Spi: Spi(record); break;
        case command::I2c: I2c(record); break;
        case command::Service: Service(record); break;
        case command::Fetch: Fetch(record); break;
        default: break;  // not a command of this firmware
    }
}

dataexchange_t SimBoard::Read() {
    // The reply echoes the last record written; only Value and Flag come from the context, with
    // defaults of 0 and Clear.
    dataexchange_t reply = last_;
    reply[field::Value] = 0;
    reply[field::Flag] = flag::Clear;
    switch (context_) {
        case ReadContext::I2cRead:
            reply[field::Value] = I2cByteRead();
            reply[field::Flag] = flag::Set;
            if (i2cLastByte_) {
                // The master answered the last byte with NACK: the read is over.
                i2cLastByte_ = false;
                context_ = ReadContext::Polling;
            }
            break;
        case ReadContext::Presence: reply[field::Flag] = flag::Set; break;
        case ReadContext::Polling:
            // In order: a pending SPI master read, then bytes received as SPI slave, then USART
            // bytes. An offered byte stays queued until its Fetch acknowledgement pops it, so two
            // reads in a row offer the same byte.
            if (spiReadPending_) {
                reply[field::Value] = spiReadValue_;
                reply[field::Flag] = flag::Set;
            } else if (spiConfigured_ && spiSlave_ && !spiSlaveRx_.empty()) {
                reply[field::Value] = spiSlaveRx_.front();
                reply[field::Flag] = flag::Set;
                spiSlaveOffered_ = true;
            } else if (usartStarted_ && !usartRx_.empty()) {
                reply[field::Value] = usartRx_.front();
                reply[field::Flag] = flag::Set;
                usartOffered_ = true;
            }
            break;
    }
    Remember(trace_, TraceEntry{Direction::Read, reply});
    return reply;
}

void SimBoard::PowerUp() {
    // Power-up forgets each bus's set-up and its queued bytes, but keeps the memories, the clock
    // and counters such as greetings_ and releases_.
    last_ = {};
    context_ = ReadContext::Polling;
    usartRx_.clear();
    usartOffered_ = false;
    usartConfigured_ = false;
    usartStarted_ = false;
    spiSlaveRx_.clear();
    spiSlaveOffered_ = false;
    spiConfigured_ = false;
    spiSlave_ = false;
    spiReadPending_ = false;
    i2cEnabled_ = false;
    I2cEndTransfer();
    i2cPhase_ = I2cPhase::Idle;
}

void SimBoard::SetUsartPeerMode(UsartPeerMode mode) {
    // Any other mode leaves no peer: transmitted bytes are still remembered, but nothing comes
    // back.
    usartPeer_ = mode == UsartPeerMode::Loopback ? UsartPeer(Echo) : UsartPeer();
}

void SimBoard::InjectUsartReceive(const std::vector<std::uint8_t>& bytes) {
    usartRx_.insert(usartRx_.end(), bytes.begin(), bytes.end());
}

void SimBoard::InjectSpiSlaveReceive(const std::vector<std::uint8_t>& bytes) {
    spiSlaveRx_.insert(spiSlaveRx_.end(), bytes.begin(), bytes.end());
}

void SimBoard::SetClockSource(ClockSource source) { clock_.SetSource(std::move(source)); }

// Configure: the selector names the bus; selector 0 is the load-time greeting.
void SimBoard::Configure(const dataexchange_t& r) {
    switch (r[field::Selector]) {
        case selector::Service: ++greetings_; break;
        case selector::Usart:
            usartConfigured_ = true;
            usartDivisor_ = r[field::UsartDivisor];
            usartDataBits_ = r[field::UsartDataBits];
            usartStopBits_ = r[field::UsartStopBits];
            usartParity_ = r[field::UsartParity];
            usartMode_ = r[field::UsartMode];
            break;
        case selector::SpiMaster:
            spiConfigured_ = true;
            spiSpeedIndex_ = r[field::SpiSpeed];
            // Role 0 makes the board an SPI slave: Read then offers the bytes in spiSlaveRx_, and
            // SPI writes no longer reach the memory.
            spiSlave_ = r[field::SpiRole] == 0;
            spiModeIndex_ = r[field::SpiMode];
            spiMethodIndex_ = r[field::SpiMethod];
            spiSlaveOffered_ = false;
            break;
        case selector::I2c:
            i2cEnabled_ = true;
            I2cEndTransfer();
            i2cPhase_ = I2cPhase::Idle;
            break;
        default: break;
    }
}

// USART: stop, start, or transmit the data byte.
void SimBoard::Usart(const dataexchange_t& r) {
    switch (r[field::Operation]) {
        case usart_op::Stop: usartStarted_ = false; break;
        case usart_op::Start: usartStarted_ = true; break;
        case usart_op::Transmit:
            Remember(usartTransmitted_, r[field::Data]);
            // The peer's answer is queued even while the USART is stopped; Read offers it only
            // once the USART is started.
            if (usartPeer_) {
                const std::vector<std::uint8_t> answer = usartPeer_(r[field::Data]);
                usartRx_.insert(usartRx_.end(), answer.begin(), answer.end());
            }
            break;
        default: break;
    }
}

// SPI: stop, or write the data byte at the address. The selector is not
// looked at: a write carries whatever the record held there.
void SimBoard::Spi(const dataexchange_t& r) {
    if (r[field::Operation] == spi_op::Stop) {
        spiConfigured_ = false;
        spiSlave_ = false;
        spiReadPending_ = false;
        spiSlaveOffered_ = false;
        return;
    }
    // Writes reach the memory only when the board is not an SPI slave; SpiMemoryAt first restores
    // the vector's size in case a caller shrank it through SpiMemory().
    if (r[field::Operation] == spi_op::Write && !(spiConfigured_ && spiSlave_)) {
        SpiMemoryAt(r[field::Address]);
        spiMemory_[r[field::Address]] = r[field::Data];
    }
}

// I2C: disable, start condition, stop condition or write the data byte.
void SimBoard::I2c(const dataexchange_t& r) {
    switch (r[field::Operation]) {
        case i2c_op::Disable:
            // Disable and a new start call Abandon on a selected serial EEPROM; only a stop
            // condition hands it the time, through Stop(Now()).
            if (i2cPart_) i2cPart_->Abandon();
            I2cEndTransfer();
            i2cPhase_ = I2cPhase::Idle;
            i2cEnabled_ = false;
            break;
        case i2c_op::StartCondition:
            if (i2cPart_) i2cPart_->Abandon();
            I2cEndTransfer();
            i2cPhase_ = I2cPhase::Address;
            break;
        case i2c_op::StopCondition:
            if (i2cPart_) i2cPart_->Stop(Now());
            I2cEndTransfer();
            i2cPhase_ = I2cPhase::Idle;
            break;
        case i2c_op::WriteByte: I2cByteWritten(r[field::Data]); break;
        default: break;
    }
}

// Fetch: the selector names what is fetched or acknowledged.
void SimBoard::Fetch(const dataexchange_t& r) {
    switch (r[field::Selector]) {
        case selector::Usart:  // UsartAck
            // Pops only a byte that Read actually offered; an acknowledgement with no offer just
            // clears the flag.
            if (usartOffered_ && !usartRx_.empty()) usartRx_.pop_front();
            usartOffered_ = false;
            break;
        case selector::SpiMaster:
            if (r[field::Flag] == flag::Set) {  // SpiReadRequest: the transfer happens now
                // The byte is taken when it is requested, and Read keeps returning it until SpiAck
                // clears it.
                spiReadValue_ = SpiMemoryAt(r[field::Address]);
                spiReadPending_ = true;
            } else {  // SpiAck
                spiReadPending_ = false;
            }
            break;
        case selector::I2c:  // I2cReadBegin or I2cReadLast
            // Any other address value leaves the context at polling, so the next Read carries no
            // I2C byte.
            if (r[field::Address] == i2c_read::Next || r[field::Address] == i2c_read::Last) {
                context_ = ReadContext::I2cRead;
                i2cLastByte_ = r[field::Address] == i2c_read::Last;
            }
            break;
        case selector::SpiSlave:  // SlaveAck
            if (spiSlaveOffered_ && !spiSlaveRx_.empty()) spiSlaveRx_.pop_front();
            spiSlaveOffered_ = false;
            break;
        default: break;
    }
}

// Service: Release, otherwise an indicator step in the operation byte.
// Indicator and PresencePoll look alike on the wire; either way the board
// shows the step and the next read reports it present.
void SimBoard::Service(const dataexchange_t& r) {
    const std::uint8_t op = r[field::Operation];
    // Operations up to 4, other than Release, are kept as indicator steps; any other operation is
    // ignored but still makes the next read report presence.
    if (op == service_op::Release) {
        ++releases_;
    } else if (op <= 4) {
        lastIndicatorStep_ = op;
        Remember(indicatorSteps_, static_cast<int>(op));
    }
    context_ = ReadContext::Presence;
}

void SimBoard::I2cByteWritten(std::uint8_t value) {
    switch (i2cPhase_) {
        case I2cPhase::Address: {
            // The low bit is the read/write bit. The built-in EEPROM and clock compare the 8-bit
            // form and serial EEPROMs the 7-bit one: 0xA1 gives 0xA0 here and 0x50 below.
            const std::uint8_t device = value & 0xFE;
            i2cTarget_ = device == EepromAddress  ? I2cTarget::Eeprom
                         : device == ClockAddress ? I2cTarget::Clock
                                                  : I2cTarget::None;
            if (i2cTarget_ == I2cTarget::None) {
                if (SimSerialEeprom* part = SerialEepromAt(static_cast<std::uint8_t>(value >> 1));
                    part && part->Select(static_cast<std::uint8_t>(value >> 1), (value & 1) != 0, Now())) {
                    i2cTarget_ = I2cTarget::SerialEeprom;
                    i2cPart_ = part;
                }
            }
            if (i2cTarget_ == I2cTarget::None) {
                // Nobody answered: later bytes are dropped and reads give 0xFF until the next
                // start.
                i2cPhase_ = I2cPhase::NotAcknowledged;
            } else if (value & 1) {
                i2cPhase_ = I2cPhase::ReadAddressed;
                // Serial EEPROMs learned the direction through Select; only the clock hears that a
                // read begins, and only the built-in EEPROM and the clock that a write begins.
                if (i2cTarget_ == I2cTarget::Clock) clock_.BeginRead();
            } else {
                i2cPhase_ = I2cPhase::Writing;
                if (i2cTarget_ == I2cTarget::Eeprom) eeprom_.BeginWrite();
                else if (i2cTarget_ == I2cTarget::Clock) clock_.BeginWrite();
            }
            break;
        }
        case I2cPhase::Writing:
            if (i2cTarget_ == I2cTarget::Eeprom) eeprom_.WriteByte(value);
            else if (i2cTarget_ == I2cTarget::Clock) clock_.WriteByte(value);
            else if (i2cTarget_ == I2cTarget::SerialEeprom) i2cPart_->WriteByte(value);
            break;
        default: break;  // no start condition, nobody answered, or a read transfer
    }
}

std::uint8_t SimBoard::I2cByteRead() {
    if (i2cPhase_ != I2cPhase::ReadAddressed) return 0xFF;  // nobody drives the bus: it reads high
    if (i2cTarget_ == I2cTarget::Eeprom) return eeprom_.ReadByte();
    if (i2cTarget_ == I2cTarget::Clock) return clock_.ReadByte();
    if (i2cTarget_ == I2cTarget::SerialEeprom) return i2cPart_->ReadByte();
    return 0xFF;
}

void SimBoard::I2cEndTransfer() {
    // Only the clock has an end-of-transfer hook here; a serial EEPROM hears of the end through
    // Stop or Abandon in I2c before this is called.
    if (i2cTarget_ == I2cTarget::Clock) clock_.EndTransfer();
    i2cTarget_ = I2cTarget::None;
    i2cPart_ = nullptr;
    i2cLastByte_ = false;
}

std::uint8_t SimBoard::SpiMemoryAt(std::uint8_t address) {
    // SpiMemory() hands out the vector itself; keep it addressable.
    if (spiMemory_.size() < SpiMemorySize) spiMemory_.resize(SpiMemorySize, 0xFF);
    return spiMemory_[address];
}

}  // namespace sim
