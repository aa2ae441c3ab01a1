#pragma once
// Flags and counters through which the page handlers, the three timers and
// the connection monitor coordinate. Plain globals, used on the GUI thread only.

#include <cstdint>

// Values of ActiveChannel, the bus the window is serving. The I2C page and
// the SPI slave share one value: the receive poller treats it as the slave's
// (the I2C page reads its bytes in its own Send), and auto-send tells the two
// apart by the button that switched it on.
namespace Channel {
inline constexpr std::int8_t Idle = 0;
inline constexpr std::int8_t Usart = 1;
inline constexpr std::int8_t SpiMaster = 2;
inline constexpr std::int8_t SpiSlave = 3;
inline constexpr std::int8_t I2c = 3;
}  // namespace Channel

extern std::int8_t ActiveChannel;
extern std::uint8_t UsartRunning;
extern std::uint8_t SpiRunning;
extern std::uint8_t I2cRunning;
// Opening indicator steps sent since the last reset, 0..4.
extern std::int8_t IndicatorStep;
extern std::uint8_t UsartHexView;
// Shared by the SPI and I2C pages.
extern std::uint8_t BcdView;
extern std::uint8_t AutoSendOn;
// The monitor's cadence counter and the send loops' character index.
extern std::int32_t StepCounter;

// Back to the load-time values (all zero); used by tests.
void ResetChannelState();
