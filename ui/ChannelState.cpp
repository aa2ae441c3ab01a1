/*
 * Defines the shared globals with their load-time values. ResetChannelState writes those same
 * values back, so each test starts from a known state.
 */
#include "ChannelState.h"

std::int8_t ActiveChannel = Channel::Idle;
std::uint8_t UsartRunning = 0;
std::uint8_t SpiRunning = 0;
std::uint8_t I2cRunning = 0;
std::int8_t IndicatorStep = 0;
std::uint8_t UsartHexView = 0;
std::uint8_t BcdView = 0;
std::uint8_t AutoSendOn = 0;
std::int32_t StepCounter = 0;

void ResetChannelState() {
    ActiveChannel = Channel::Idle;
    UsartRunning = 0;
    SpiRunning = 0;
    I2cRunning = 0;
    IndicatorStep = 0;
    UsartHexView = 0;
    BcdView = 0;
    AutoSendOn = 0;
    StepCounter = 0;
}
