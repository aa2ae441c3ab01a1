#pragma once
// The soak's traffic: the lines typed on each page and the plan of each
// minute-long cycle, drawn from seeded generators. Each stream has a
// generator of its own, so the n-th USART line, SPI line, I2C line and cycle
// plan are the same in every run with the same seed, however the timing of
// a run shifts the moments they are used.

#include <QString>
#include <cstdint>
#include <random>

namespace soak {

// What one cycle does: a stretch on the USART page at full rate, then the
// SPI and the I2C page with a line every 100-200 ms.
struct CyclePlan {
    double usartSeconds = 0;
    double spiSeconds = 0;
    double i2cSeconds = 0;
    // Seconds into the USART stretch at which HEX/ASCII is pressed (< 0: not).
    double toggleViewAt = -1;
    bool spiAutoSend = false;
    bool i2cAutoSend = false;
    int spiInterval = 0;  // ms
    int i2cInterval = 0;
    bool saveSpi = false;
    bool saveI2c = false;
    bool clearSpi = false;  // after its save
    bool clearI2c = false;
};

class Traffic {
public:
    explicit Traffic(std::uint32_t seed);

    // Hex bytes in assorted spellings, a text after S (with Cyrillic letters
    // of the code page), or one character.
    QString UsartLine();
    // Writes, a read, or writes and then a read, at a random address.
    QString SpiLine();
    // A line that reads one byte.
    QString SpiReadLine();
    // EEPROM writes and reads, clock reads.
    QString I2cLine();
    QString I2cReadLine();
    CyclePlan NextCycle();
    // 100-200 ms, the pause before the next SPI or I2C line.
    int NextPauseMs();

private:
    std::mt19937 usart_;
    std::mt19937 spi_;
    std::mt19937 i2c_;
    std::mt19937 plan_;
    std::mt19937 pause_;
};

}  // namespace soak
