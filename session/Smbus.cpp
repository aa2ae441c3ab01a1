/*
 * Carries out SMBus transactions and raw I2C transfers on any Bus. Byte and word operations go
 * through RegisterGet and RegisterSet. Block reads, process calls and I2cTransfer build I2C step
 * lists and run them with I2cRunSteps. When asked for, the PEC is computed with SmbusPec over the
 * address bytes, register and data, and a mismatch ends with SmbusError of kind Pec. Every public
 * function passes its address through mem::CheckedAddress first, and block lengths through
 * CheckBlockLength, so refused input sends nothing.
 */
#include "session/Smbus.h"

#include <algorithm>

#include "core/HexDigits.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"

namespace session {

namespace {

// An SMBus block as it goes on the bus: its byte count, then its bytes.
std::vector<std::uint8_t> CountedBlock(const std::vector<std::uint8_t>& bytes) {
    // For bytes {0xAA, 0xBB}, the block is {0x02, 0xAA, 0xBB}. The size fits a byte because
    // callers check it against SmbusBlockMax first.
    std::vector<std::uint8_t> block(bytes.size() + 1);
    block[0] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.begin() + 1);
    return block;
}

// For device 0x50, the write address is 0xA0 and the read address is 0xA1.
std::uint8_t WriteAddress(std::uint8_t device7) { return static_cast<std::uint8_t>(device7 << 1); }
std::uint8_t ReadAddress(std::uint8_t device7) { return static_cast<std::uint8_t>((device7 << 1) | 1); }

void Append(std::vector<I2cStep>& steps, const std::vector<I2cStep>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
}

// The rest of a read begun with ReadBegin, after the bytes already fetched:
// count more bytes, the last answered with NACK, then the stop.
std::vector<I2cStep> ReadRest(std::uint32_t count) {
    std::vector<I2cStep> steps;
    // For count 3, this gives two ReadNext, then ReadLast, ReadFinal and StopCondition. For count
    // 1 there is no ReadNext.
    for (std::uint32_t i = 1; i < count; ++i) steps.push_back({I2cAction::ReadNext});
    steps.push_back({I2cAction::ReadLast});
    steps.push_back({I2cAction::ReadFinal});
    steps.push_back({I2cAction::StopCondition});
    return steps;
}

// A read without a register: the start, the address byte and the first
// byte fetched, the read going on.
std::vector<I2cStep> ReadOpening(std::uint8_t device7) {
    return {{I2cAction::StartCondition},
            {I2cAction::WriteByte, ReadAddress(device7)},
            {I2cAction::ReadBegin},
            {I2cAction::ReadNext}};
}

void CheckPec(std::uint8_t device7, const std::vector<std::uint8_t>& message, std::uint8_t found) {
    // The error shows both bytes in lowercase hex, so the read and computed values can be
    // compared.
    const std::uint8_t computed = SmbusPec(message);
    if (computed != found)
        throw SmbusError(SmbusError::Kind::Pec, "wrong PEC from " + mem::AddressText(device7) + ": read 0x" +
                                                    HexByte(found, HexCase::Lower) + ", computed 0x" +
                                                    HexByte(computed, HexCase::Lower));
}

void CheckBlockLength(std::size_t length) {
    // Only the upper bound is checked here: an empty block passes.
    if (length > SmbusBlockMax)
        throw PlatformError("an SMBus block holds at most " + std::to_string(SmbusBlockMax) + " bytes, not " +
                            std::to_string(length));
}

// A register read of count bytes, then its PEC when asked for; the message
// it checks is the write address, the register, the read address and the
// bytes.
std::vector<std::uint8_t> ReadData(Bus& bus, std::uint8_t device7, std::optional<std::uint8_t> reg, std::uint32_t count,
                                   bool pec) {
    // With PEC the device sends one byte more, and that byte is the PEC.
    std::vector<std::uint8_t> read = bus.RegisterGet({device7, mem::AddressRange::All}, reg, count + (pec ? 1 : 0));
    if (pec) {
        const std::uint8_t found = read.back();
        read.pop_back();
        std::vector<std::uint8_t> message;
        // Without a register (receive byte), the message starts at the read address. For device
        // 0x50, register 0x10 and data 0x42, the message is {0xA0, 0x10, 0xA1, 0x42}.
        if (reg) message = {WriteAddress(device7), *reg};
        message.push_back(ReadAddress(device7));
        message.insert(message.end(), read.begin(), read.end());
        CheckPec(device7, message, found);
    }
    return read;
}

// A write of bytes after the register (none when empty), with its PEC when
// asked for.
void WriteData(Bus& bus, std::uint8_t device7, std::optional<std::uint8_t> reg, std::vector<std::uint8_t> bytes,
               bool pec) {
    if (pec) {
        std::vector<std::uint8_t> message{WriteAddress(device7)};
        if (reg) message.push_back(*reg);
        message.insert(message.end(), bytes.begin(), bytes.end());
        // The PEC goes out as the last data byte, in the same transfer as the data.
        bytes.push_back(SmbusPec(message));
    }
    bus.RegisterSet({device7, mem::AddressRange::All}, reg, bytes);
}

// Reads a block whose count the device sends first, after the steps before
// (the write half of the transaction), and checks its PEC over message (the
// bytes before the read address) when asked for.
std::vector<std::uint8_t> ReadCountedBlock(Bus& bus, std::uint8_t device7, std::vector<I2cStep> before,
                                           std::vector<std::uint8_t> message, bool pec) {
    Append(before, ReadOpening(device7));
    // The first byte the opening fetches is the block count; at throws if no byte came back.
    const std::uint8_t count = bus.I2cRunSteps(before).at(0);
    // A count of 0 or above SmbusBlockMax is refused. The device is already sending, so
    // ReadRest(1) first ends its read with a stop, leaving the bus idle.
    if (count == 0 || count > SmbusBlockMax) {
        // End the read the device began, then refuse it.
        bus.I2cRunSteps(ReadRest(1));
        throw SmbusError(SmbusError::Kind::BlockCount, "the device at " + mem::AddressText(device7) +
                                                           " sent a block count of " + std::to_string(count) +
                                                           " (an SMBus block holds 1 to 32 bytes)");
    }
    // For count 4 with PEC, five bytes are read, and the PEC is the last.
    std::vector<std::uint8_t> read = bus.I2cRunSteps(ReadRest(count + (pec ? 1u : 0u)));
    if (pec) {
        const std::uint8_t found = read.back();
        read.pop_back();
        message.push_back(ReadAddress(device7));
        // The count came from the first run, not from read, yet the PEC covers it, so it is added
        // here.
        message.push_back(count);
        message.insert(message.end(), read.begin(), read.end());
        CheckPec(device7, message, found);
    }
    return read;
}

}  // namespace

std::uint8_t SmbusPec(const std::vector<std::uint8_t>& bytes, std::uint8_t crc) {
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        // SMBus PEC: CRC-8 with polynomial 0x07, shifted most significant bit first, continuing
        // from crc so a message can be fed in pieces. From 0, the single byte 0x80 gives 0x89.
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

void SmbusQuick(Bus& bus, mem::Device7 device, bool readBit) {
    // No data is sent. The read/write bit of the address byte is the whole message.
    const std::uint8_t device7 = mem::CheckedAddress(device);
    bus.I2cRunSteps({{I2cAction::StartCondition},
                     {I2cAction::WriteByte, readBit ? ReadAddress(device7) : WriteAddress(device7)},
                     {I2cAction::StopCondition}});
}

std::uint8_t SmbusReceiveByte(Bus& bus, mem::Device7 device, bool pec) {
    return ReadData(bus, mem::CheckedAddress(device), std::nullopt, 1, pec).at(0);
}

void SmbusSendByte(Bus& bus, mem::Device7 device, std::uint8_t value, bool pec) {
    WriteData(bus, mem::CheckedAddress(device), std::nullopt, {value}, pec);
}

std::uint8_t SmbusReadByte(Bus& bus, mem::Device7 device, std::uint8_t reg, bool pec) {
    return ReadData(bus, mem::CheckedAddress(device), reg, 1, pec).at(0);
}

void SmbusWriteByte(Bus& bus, mem::Device7 device, std::uint8_t reg, std::uint8_t value, bool pec) {
    WriteData(bus, mem::CheckedAddress(device), reg, {value}, pec);
}

std::uint16_t SmbusReadWord(Bus& bus, mem::Device7 device, std::uint8_t reg, bool pec) {
    const std::vector<std::uint8_t> read = ReadData(bus, mem::CheckedAddress(device), reg, 2, pec);
    // SMBus words are low byte first: a read of {0x34, 0x12} gives 0x1234.
    return static_cast<std::uint16_t>(read.at(0) | read.at(1) << 8);
}

void SmbusWriteWord(Bus& bus, mem::Device7 device, std::uint8_t reg, std::uint16_t value, bool pec) {
    WriteData(bus, mem::CheckedAddress(device), reg,
              {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)}, pec);
}

std::uint16_t SmbusProcessCall(Bus& bus, mem::Device7 device, std::uint8_t reg, std::uint16_t value, bool pec) {
    const std::uint8_t device7 = mem::CheckedAddress(device);
    const std::vector<std::uint8_t> word{static_cast<std::uint8_t>(value & 0xFF),
                                         static_cast<std::uint8_t>(value >> 8)};
    // The PEC, when there is one, ends the whole call: it covers the write
    // half too.
    std::vector<I2cStep> steps = mem::RegisterWriteSteps(device7, reg, word);
    // Both halves are run by one I2cRunSteps call. The read half has no register pointer and
    // fetches the word plus the PEC byte when asked for.
    Append(steps, mem::RegisterReadSteps(device7, std::nullopt, pec ? 3 : 2));
    std::vector<std::uint8_t> read = bus.I2cRunSteps(steps);
    if (pec) {
        const std::uint8_t found = read.back();
        read.pop_back();
        // The message covers both halves: write address, register, the word as sent, read address,
        // then the word as read.
        CheckPec(device7, {WriteAddress(device7), reg, word[0], word[1], ReadAddress(device7), read.at(0), read.at(1)},
                 found);
    }
    return static_cast<std::uint16_t>(read.at(0) | read.at(1) << 8);
}

std::vector<std::uint8_t> SmbusReadBlock(Bus& bus, mem::Device7 device, std::uint8_t reg, bool pec) {
    const std::uint8_t device7 = mem::CheckedAddress(device);
    // An empty write just sets the register pointer before the counted read.
    std::vector<I2cStep> pointer = mem::RegisterWriteSteps(device7, reg, {});
    return ReadCountedBlock(bus, device7, std::move(pointer), {WriteAddress(device7), reg}, pec);
}

void SmbusWriteBlock(Bus& bus, mem::Device7 device, std::uint8_t reg, const std::vector<std::uint8_t>& bytes,
                     bool pec) {
    const std::uint8_t device7 = mem::CheckedAddress(device);
    // The length is checked before CountedBlock, so its count byte cannot wrap.
    CheckBlockLength(bytes.size());
    std::vector<std::uint8_t> block = CountedBlock(bytes);
    WriteData(bus, device7, reg, std::move(block), pec);
}

std::vector<std::uint8_t> SmbusBlockProcessCall(Bus& bus, mem::Device7 device, std::uint8_t reg,
                                                const std::vector<std::uint8_t>& bytes, bool pec) {
    const std::uint8_t device7 = mem::CheckedAddress(device);
    CheckBlockLength(bytes.size());
    std::vector<std::uint8_t> block = CountedBlock(bytes);
    std::vector<std::uint8_t> message{WriteAddress(device7), reg};
    message.insert(message.end(), block.begin(), block.end());
    // The message so far is the write address, register, count and bytes. ReadCountedBlock adds
    // the read address, the count it receives and the data.
    return ReadCountedBlock(bus, device7, mem::RegisterWriteSteps(device7, reg, block), std::move(message), pec);
}

std::vector<std::vector<std::uint8_t>> I2cTransfer(Bus& bus, const std::vector<I2cMessage>& messages) {
    // Every address first: a refused one sends nothing of the transaction.
    std::vector<std::uint8_t> addresses;
    // Every address is checked before any step is built.
    for (const I2cMessage& m : messages) addresses.push_back(mem::CheckedAddress(m.device));
    std::vector<I2cStep> steps;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const I2cMessage& m = messages[i];
        // A write sends its bytes with no register. A read with a length fetches that many bytes.
        // A read of length 0 only addresses the device, as SmbusQuick does.
        if (!m.read) Append(steps, mem::RegisterWriteSteps(addresses[i], std::nullopt, m.bytes));
        else if (m.length > 0) Append(steps, mem::RegisterReadSteps(addresses[i], std::nullopt, m.length));
        else
            Append(steps, {{I2cAction::StartCondition},
                           {I2cAction::WriteByte, ReadAddress(addresses[i])},
                           {I2cAction::StopCondition}});
    }
    const std::vector<std::uint8_t> read = bus.I2cRunSteps(steps);
    std::vector<std::vector<std::uint8_t>> out;
    std::size_t at = 0;
    for (const I2cMessage& m : messages) {
        // The run returns every read message's bytes in one vector, cut apart here in order. For a
        // write of 2, a read of 3 and a read of 1, the four bytes split into {}, {r0, r1, r2} and
        // {r3}.
        const std::size_t n = m.read ? m.length : 0;
        out.emplace_back(read.begin() + static_cast<std::ptrdiff_t>(at),
                         read.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return out;
}

}  // namespace session
