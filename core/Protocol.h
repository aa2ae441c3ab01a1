#pragma once
// The board's protocol by name: where each field sits in the ten-byte record
// and the values its commands, selectors, operations and flags take. The
// message setters (core/Messages.h), the simulated board's decoder and the
// record in words of the trace and the golden scenarios
// (core/RecordDescription.h) use these names, so each number is written once,
// here. Tests that check the wire compare against the setters or those words;
// the bytes they spell out as numbers are the board's, on purpose.

#include <cstddef>
#include <cstdint>

namespace proto {

// Field positions in the record.
namespace field {
inline constexpr std::size_t Command = 0;    // what the message is about
inline constexpr std::size_t Selector = 1;   // which bus a configure or fetch concerns
inline constexpr std::size_t Operation = 2;  // what a bus command does
inline constexpr std::size_t Address = 6;    // SPI memory address; I2C read position
inline constexpr std::size_t Data = 7;       // the byte a write puts on the bus
inline constexpr std::size_t Value = 8;      // the byte a reply carries
inline constexpr std::size_t Flag = 9;       // request, presence and value-waiting flag
// USART configuration fields (command Configure, selector Usart).
inline constexpr std::size_t UsartDivisor = 2;
inline constexpr std::size_t UsartDataBits = 3;
inline constexpr std::size_t UsartStopBits = 4;
inline constexpr std::size_t UsartParity = 5;
inline constexpr std::size_t UsartMode = 6;
// SPI configuration fields (command Configure, selector Spi).
inline constexpr std::size_t SpiSpeed = 2;
inline constexpr std::size_t SpiRole = 3;
inline constexpr std::size_t SpiMode = 4;
inline constexpr std::size_t SpiMethod = 5;
// Service messages clear these fields.
inline constexpr std::size_t ServiceClearFirst = 3;
inline constexpr std::size_t ServiceClearLast = 8;
}  // namespace field

// Byte 0.
namespace command {
inline constexpr std::uint8_t Configure = 0;
inline constexpr std::uint8_t Usart = 1;
inline constexpr std::uint8_t Spi = 2;
inline constexpr std::uint8_t I2c = 3;
inline constexpr std::uint8_t Service = 5;
inline constexpr std::uint8_t Fetch = 6;  // read requests and acknowledgements
}  // namespace command

// Byte 1 of a configure or fetch: the bus concerned. As acknowledgement
// selectors they tell the board which bus's waiting value was taken.
namespace selector {
inline constexpr std::uint8_t Service = 0;
inline constexpr std::uint8_t Usart = 1;
inline constexpr std::uint8_t SpiMaster = 2;
inline constexpr std::uint8_t I2c = 3;
inline constexpr std::uint8_t SpiSlave = 4;
}  // namespace selector

// Byte 2 per command.
namespace usart_op {
inline constexpr std::uint8_t Stop = 0;
inline constexpr std::uint8_t Start = 1;
inline constexpr std::uint8_t Transmit = 2;
}  // namespace usart_op
namespace spi_op {
inline constexpr std::uint8_t Stop = 0;
inline constexpr std::uint8_t Write = 1;
}  // namespace spi_op
namespace i2c_op {
inline constexpr std::uint8_t Disable = 0;
inline constexpr std::uint8_t StartCondition = 1;
inline constexpr std::uint8_t StopCondition = 2;
inline constexpr std::uint8_t WriteByte = 3;
}  // namespace i2c_op
namespace service_op {
inline constexpr std::uint8_t Release = 6;  // other values are indicator steps
}  // namespace service_op

// Byte 6 of an I2C fetch.
namespace i2c_read {
inline constexpr std::uint8_t Next = 0;
inline constexpr std::uint8_t Last = 1;
}  // namespace i2c_read

// Byte 9.
namespace flag {
inline constexpr std::uint8_t Clear = 0;  // an acknowledgement; a reply with nothing waiting
inline constexpr std::uint8_t Set = 1;    // greeting, read request, presence poll; a value waits
}  // namespace flag

}  // namespace proto
