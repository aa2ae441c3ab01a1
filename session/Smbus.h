#pragma once
// SMBus transactions on the board's I2C bus, as the Linux SMBus layer (and
// so smbus2 and i2c-tools) defines them: the quick command, receive and send
// byte, byte and word data, the process call, block data, the block process
// call, I2C block data, and plain I2C messages. Each is carried out as steps
// over Bus::I2cRunSteps; the device address is checked against its range
// (mem::CheckedAddress) before anything is sent.
//
// What the board cannot do changes two things:
// - It has no repeated start. Where SMBus turns the bus around from writing
//   to reading with a repeated start, the write ends with a stop and the
//   read begins with a new start (as core/RegisterAccess.h does); devices
//   with a register pointer accept that.
// - It reports no acknowledge. A device that is not there reads as 0xFF and
//   a write to it looks like any other; the quick command therefore tells
//   nothing about presence.
//
// PEC: with pec on, every transaction but the quick command and the I2C
// block ones (as in the Linux SMBus layer) carries the packet error code, a
// CRC-8 with polynomial 0x07 over every byte of the transaction, each
// address byte included. The host appends it to a write and checks the byte
// a read ends with (SmbusError::Kind::Pec when it differs).

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/DeviceAddress.h"
#include "session/Bus.h"

namespace session {

// The longest block of the SMBus block transactions.
inline constexpr std::size_t SmbusBlockMax = 32;

// CRC-8, polynomial x^8 + x^2 + x + 1, over bytes, going on from crc: the
// SMBus packet error code starts from 0.
std::uint8_t SmbusPec(const std::vector<std::uint8_t>& bytes, std::uint8_t crc = 0);

// A transaction whose bytes went through but do not hold together: the PEC
// read differs from the one computed, or a block read's count is not 1 to
// 32. The read's end was put on the bus all the same (the bus is idle).
class SmbusError : public std::runtime_error {
public:
    enum class Kind { Pec, BlockCount };
    SmbusError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind What() const { return kind_; }

private:
    Kind kind_;
};

// write_quick: the address byte alone, its read/write bit set as given.
void SmbusQuick(Bus& bus, mem::Device7 device, bool readBit);
// read_byte and write_byte: a byte without a register.
std::uint8_t SmbusReceiveByte(Bus& bus, mem::Device7 device, bool pec);
void SmbusSendByte(Bus& bus, mem::Device7 device, std::uint8_t value, bool pec);
// read_byte_data and write_byte_data.
std::uint8_t SmbusReadByte(Bus& bus, mem::Device7 device, std::uint8_t reg, bool pec);
void SmbusWriteByte(Bus& bus, mem::Device7 device, std::uint8_t reg, std::uint8_t value, bool pec);
// read_word_data and write_word_data: low byte first.
std::uint16_t SmbusReadWord(Bus& bus, mem::Device7 device, std::uint8_t reg, bool pec);
void SmbusWriteWord(Bus& bus, mem::Device7 device, std::uint8_t reg, std::uint16_t value, bool pec);
// process_call: writes a word to the register, reads the device's answer.
std::uint16_t SmbusProcessCall(Bus& bus, mem::Device7 device, std::uint8_t reg, std::uint16_t value, bool pec);
// read_block_data: the device says how many bytes follow (1 to 32).
std::vector<std::uint8_t> SmbusReadBlock(Bus& bus, mem::Device7 device, std::uint8_t reg, bool pec);
// write_block_data: the count, then the bytes (at most 32; PlatformError,
// nothing sent, for more).
void SmbusWriteBlock(Bus& bus, mem::Device7 device, std::uint8_t reg, const std::vector<std::uint8_t>& bytes, bool pec);
// block_process_call: writes a block (at most 32 bytes), reads the device's
// block answer.
std::vector<std::uint8_t> SmbusBlockProcessCall(Bus& bus, mem::Device7 device, std::uint8_t reg,
                                                const std::vector<std::uint8_t>& bytes, bool pec);

// One message of a plain I2C transaction (i2c_rdwr): a write of bytes, or a
// read of length bytes (0: the address byte alone).
struct I2cMessage {
    mem::Device7 device;
    bool read = false;
    std::vector<std::uint8_t> bytes;  // a write's bytes
    std::uint32_t length = 0;         // a read's length
};

// Each message in turn, each ended by a stop (the board has no repeated
// start). Every address is checked before anything is sent. Returns each
// read message's bytes, in order (empty for writes).
std::vector<std::vector<std::uint8_t>> I2cTransfer(Bus& bus, const std::vector<I2cMessage>& messages);

}  // namespace session
