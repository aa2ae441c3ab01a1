#pragma once
// Flags and counters through which the page handlers, the three timers and
// the connection monitor coordinate. Plain globals, used on the GUI thread only.

#include <cstdint>

// Bus the window is serving: 0 idle, 1 USART, 2 SPI master, 3 I2C or SPI slave.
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
