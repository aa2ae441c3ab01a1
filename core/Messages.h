#pragma once
// One setter per board message, written with the protocol's names
// (core/Protocol.h). Each sets exactly the bytes its message
// defines and leaves every other byte of the record as it stands, because the
// board sees the carried-over bytes too.

#include <cstdint>

#include "core/Record.h"

namespace msg {

// Sent once at window creation: byte 9 = 1 on the record in its load-time state.
void Greeting(dataexchange_t& r);

// USART (command 0 selector 1 configures; command 1 runs it).
void UsartConfigure(dataexchange_t& r, std::uint8_t divisor, std::uint8_t dataBits, std::uint8_t stopBitsIndex,
                    std::uint8_t parityIndex, std::uint8_t modeIndex);
void UsartStart(dataexchange_t& r);
void UsartStop(dataexchange_t& r);
// Selects transmission (command and operation) without a data byte; an
// entry with nothing to send still leaves the record selected this way.
void UsartTransmitSelect(dataexchange_t& r);
void UsartTransmit(dataexchange_t& r, std::uint8_t value);
void UsartAck(dataexchange_t& r);

// SPI.
void SpiConfigure(dataexchange_t& r, std::uint8_t speedIndex, std::uint8_t roleIndex, std::uint8_t modeIndex,
                  std::uint8_t methodIndex);
void SpiStop(dataexchange_t& r);
// The line's memory address alone, set before its writes and reads.
void SpiAddress(dataexchange_t& r, std::uint8_t address);
void SpiWrite(dataexchange_t& r, std::uint8_t address, std::uint8_t value);
void SpiReadRequest(dataexchange_t& r);
void SpiAck(dataexchange_t& r);
void SlaveAck(dataexchange_t& r);

// I2C.
void I2cConfigure(dataexchange_t& r);
void I2cDisable(dataexchange_t& r);
void I2cStartCondition(dataexchange_t& r);
void I2cStopCondition(dataexchange_t& r);
void I2cWriteByte(dataexchange_t& r, std::uint8_t value);
void I2cReadBegin(dataexchange_t& r);
void I2cReadLast(dataexchange_t& r);

// Service messages of the connection monitor and page changes.
void Indicator(dataexchange_t& r, std::uint8_t step);
// The parts the connection monitor sets on their own: the service head
// (command, selector, bytes 3-8 cleared), the indicator step alone, and the
// flag byte set or cleared around the presence probe.
void ServiceHead(dataexchange_t& r);
void IndicatorStep(dataexchange_t& r, std::uint8_t step);
void SetFlag(dataexchange_t& r);
void ClearFlag(dataexchange_t& r);
void PresencePoll(dataexchange_t& r);
void Release(dataexchange_t& r);

}  // namespace msg
