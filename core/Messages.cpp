/*
 * Fills a caller's ten-byte record in place, one function per board message, using the field
 * positions and values named in proto. Nothing is returned, and each setter writes only its own
 * fields. Some setters build on others: UsartTransmit starts with UsartTransmitSelect, and
 * Indicator and PresencePoll start with ServiceHead. SpiAddress, IndicatorStep, SetFlag and
 * ClearFlag each write a single byte, so the rest of the message is whatever the record already
 * holds. The order in which a caller applies setters to one record therefore decides what the
 * board receives.
 */
#include "core/Messages.h"

#include "core/Protocol.h"

namespace msg {

using namespace proto;

// Only the flag is written. On the load-time record, command and selector are both 0, which
// RecordDescription reads as a configure with the service selector, "greeting".
void Greeting(dataexchange_t& r) { r[field::Flag] = flag::Set; }

void UsartConfigure(dataexchange_t& r, std::uint8_t divisor, std::uint8_t dataBits, std::uint8_t stopBitsIndex,
                    std::uint8_t parityIndex, std::uint8_t modeIndex) {
    r[field::Command] = command::Configure;
    r[field::Selector] = selector::Usart;
    // The mode lands in byte 6, the byte SPI uses for its address and I2C for its read position,
    // so configuring the USART replaces whatever address the record held.
    r[field::UsartDivisor] = divisor;
    r[field::UsartDataBits] = dataBits;
    r[field::UsartStopBits] = stopBitsIndex;
    r[field::UsartParity] = parityIndex;
    r[field::UsartMode] = modeIndex;
}

// Start and stop write only command and operation, so byte 1 and the data byte keep the values
// they had.
void UsartStart(dataexchange_t& r) {
    r[field::Command] = command::Usart;
    r[field::Operation] = usart_op::Start;
}
void UsartStop(dataexchange_t& r) {
    r[field::Command] = command::Usart;
    r[field::Operation] = usart_op::Stop;
}
void UsartTransmitSelect(dataexchange_t& r) {
    r[field::Command] = command::Usart;
    r[field::Operation] = usart_op::Transmit;
}
void UsartTransmit(dataexchange_t& r, std::uint8_t value) {
    UsartTransmitSelect(r);
    r[field::Data] = value;
}
void UsartAck(dataexchange_t& r) {
    r[field::Command] = command::Fetch;
    r[field::Selector] = selector::Usart;
    // Unlike SpiAck and SlaveAck, the USART acknowledgement also zeroes the value byte.
    r[field::Value] = 0;
    r[field::Flag] = flag::Clear;
}

void SpiConfigure(dataexchange_t& r, std::uint8_t speedIndex, std::uint8_t roleIndex, std::uint8_t modeIndex,
                  std::uint8_t methodIndex) {
    r[field::Command] = command::Configure;
    // The selector is SpiMaster whichever role is chosen; the role travels in its own byte, where
    // index 1 is master.
    r[field::Selector] = selector::SpiMaster;
    r[field::SpiSpeed] = speedIndex;
    r[field::SpiRole] = roleIndex;
    r[field::SpiMode] = modeIndex;
    r[field::SpiMethod] = methodIndex;
}

// Operation 0 in byte 2, like the other buses' stops: SpiWrite is operation 1,
// so byte 2 alone tells them apart whatever byte 1 carries over.
void SpiStop(dataexchange_t& r) {
    r[field::Command] = command::Spi;
    r[field::Selector] = 0;
    r[field::Operation] = spi_op::Stop;
}
void SpiAddress(dataexchange_t& r, std::uint8_t address) { r[field::Address] = address; }
void SpiWrite(dataexchange_t& r, std::uint8_t address, std::uint8_t value) {
    r[field::Command] = command::Spi;
    r[field::Operation] = spi_op::Write;
    r[field::Address] = address;
    r[field::Data] = value;
}
// Byte 6 is not written here, so the request reads at the address left by a preceding SpiAddress
// or SpiWrite.
void SpiReadRequest(dataexchange_t& r) {
    r[field::Command] = command::Fetch;
    r[field::Selector] = selector::SpiMaster;
    // The set flag is all that tells this request from SpiAck, which has the same command and
    // selector.
    r[field::Flag] = flag::Set;
}
void SpiAck(dataexchange_t& r) {
    r[field::Command] = command::Fetch;
    r[field::Selector] = selector::SpiMaster;
    r[field::Flag] = flag::Clear;
}
void SlaveAck(dataexchange_t& r) {
    r[field::Command] = command::Fetch;
    r[field::Selector] = selector::SpiSlave;
    r[field::Flag] = flag::Clear;
}

void I2cConfigure(dataexchange_t& r) {
    r[field::Command] = command::Configure;
    r[field::Selector] = selector::I2c;
}
void I2cDisable(dataexchange_t& r) {
    r[field::Command] = command::I2c;
    r[field::Operation] = i2c_op::Disable;
}
void I2cStartCondition(dataexchange_t& r) {
    r[field::Command] = command::I2c;
    r[field::Operation] = i2c_op::StartCondition;
}
void I2cStopCondition(dataexchange_t& r) {
    r[field::Command] = command::I2c;
    r[field::Operation] = i2c_op::StopCondition;
}
void I2cWriteByte(dataexchange_t& r, std::uint8_t value) {
    r[field::Command] = command::I2c;
    r[field::Operation] = i2c_op::WriteByte;
    r[field::Data] = value;
}
void I2cReadBegin(dataexchange_t& r) {
    r[field::Command] = command::Fetch;
    r[field::Selector] = selector::I2c;
    // An I2C fetch is told apart by byte 6 (Next or Last), not by the flag byte, which this setter
    // leaves untouched.
    r[field::Address] = i2c_read::Next;
}
// Byte 1 is set again so the last-byte fetch never depends on what a reply left there.
void I2cReadLast(dataexchange_t& r) {
    r[field::Command] = command::Fetch;
    r[field::Selector] = selector::I2c;
    r[field::Address] = i2c_read::Last;
}

void ServiceHead(dataexchange_t& r) {
    r[field::Command] = command::Service;
    r[field::Selector] = selector::Service;
    // Clears bytes 3 through 8 inclusive (six bytes) but not byte 2 or byte 9. That leaves
    // Indicator to set the step and PresencePoll to set the flag.
    for (std::size_t i = field::ServiceClearFirst; i <= field::ServiceClearLast; ++i) r[i] = 0;
}

void Indicator(dataexchange_t& r, std::uint8_t step) {
    ServiceHead(r);
    r[field::Operation] = step;
}
// Changes only byte 2, for a record already carrying the service head.
void IndicatorStep(dataexchange_t& r, std::uint8_t step) { r[field::Operation] = step; }

void PresencePoll(dataexchange_t& r) {
    ServiceHead(r);
    r[field::Flag] = flag::Set;
}
void SetFlag(dataexchange_t& r) { r[field::Flag] = flag::Set; }
void ClearFlag(dataexchange_t& r) { r[field::Flag] = flag::Clear; }

void Release(dataexchange_t& r) {
    // Release does not call ServiceHead, so the selector and bytes 3-9 stay as the record holds
    // them; the decoder reads operation 6 as release whatever the flag says.
    r[field::Command] = command::Service;
    r[field::Operation] = service_op::Release;
}

}  // namespace msg
