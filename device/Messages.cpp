/*
 * Fills a record in place for each message, writing only the bytes named, so the other bytes go
 * out as an earlier message or reply left them. Byte 0 holds one value for the USART messages,
 * another for SPI and another for I2C; configure messages put 0 there and acknowledgements and
 * read requests put 6, with byte 1 telling those apart.
 */
#include "Messages.h"

namespace msg {

void Greeting(dataexchange_t& r) { r[9] = 1; }

void UsartConfigure(dataexchange_t& r, std::uint8_t divisor, std::uint8_t dataBits,
                    std::uint8_t stopBitsIndex, std::uint8_t parityIndex, std::uint8_t modeIndex) {
    r[0] = 0;
    r[1] = 1;
    r[2] = divisor;
    r[3] = dataBits;
    r[4] = stopBitsIndex;
    r[5] = parityIndex;
    r[6] = modeIndex;
}

void UsartStart(dataexchange_t& r) { r[0] = 1; r[2] = 1; }
void UsartStop(dataexchange_t& r) { r[0] = 1; r[2] = 0; }
// Byte 2 picks the operation (0 stop, 1 start, 2 transmit); the value to send goes in byte 7.
void UsartTransmit(dataexchange_t& r, std::uint8_t value) { r[0] = 1; r[2] = 2; r[7] = value; }
void UsartAck(dataexchange_t& r) { r[0] = 6; r[1] = 1; r[8] = 0; r[9] = 0; }

void SpiConfigure(dataexchange_t& r, std::uint8_t speedIndex, std::uint8_t roleIndex,
                  std::uint8_t modeIndex, std::uint8_t methodIndex) {
    r[0] = 0;
    r[1] = 2;
    r[2] = speedIndex;
    r[3] = roleIndex;
    r[4] = modeIndex;
    r[5] = methodIndex;
}

// Operation 0 in byte 2, like the other buses' stops: SpiWrite is operation 1,
// so byte 2 alone tells them apart whatever byte 1 carries over.
void SpiStop(dataexchange_t& r) { r[0] = 2; r[1] = 0; r[2] = 0; }
void SpiWrite(dataexchange_t& r, std::uint8_t address, std::uint8_t value) {
    r[0] = 2;
    r[2] = 1;
    r[6] = address;
    r[7] = value;
}
// Differs from SpiAck only in byte 9, which is 1 here and 0 there.
void SpiReadRequest(dataexchange_t& r) { r[0] = 6; r[1] = 2; r[9] = 1; }
void SpiAck(dataexchange_t& r) { r[0] = 6; r[1] = 2; r[9] = 0; }
void SlaveAck(dataexchange_t& r) { r[0] = 6; r[1] = 4; r[9] = 0; }

void I2cConfigure(dataexchange_t& r) { r[0] = 0; r[1] = 3; }
void I2cDisable(dataexchange_t& r) { r[0] = 3; r[2] = 0; }
void I2cStartCondition(dataexchange_t& r) { r[0] = 3; r[2] = 1; }
void I2cStopCondition(dataexchange_t& r) { r[0] = 3; r[2] = 2; }
void I2cWriteByte(dataexchange_t& r, std::uint8_t value) { r[0] = 3; r[2] = 3; r[7] = value; }
// Differs from I2cReadLast only in byte 6.
void I2cReadBegin(dataexchange_t& r) { r[0] = 6; r[1] = 3; r[6] = 0; }
// Byte 1 is set again so the last-byte fetch never depends on what a reply left there.
void I2cReadLast(dataexchange_t& r) { r[0] = 6; r[1] = 3; r[6] = 1; }

// Zeroing bytes 3..8 keeps values that earlier messages left, such as a transmitted byte in 7, out
// of this record; byte 9 is left as it stands.
void Indicator(dataexchange_t& r, std::uint8_t step) {
    r[0] = 5;
    r[1] = 0;
    r[2] = step;
    for (int i = 3; i <= 8; ++i) r[i] = 0;
}

void PresencePoll(dataexchange_t& r) {
    r[0] = 5;
    r[1] = 0;
    for (int i = 3; i <= 8; ++i) r[i] = 0;
    r[9] = 1;
}

void Release(dataexchange_t& r) { r[0] = 5; r[2] = 6; }

}  // namespace msg
