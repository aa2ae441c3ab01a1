#pragma once
// The SPI clock rates the board offers, in the order of its speed code (the
// byte SpiConfigure sends): one table for the record description, the SPI
// page's list, velquor-cli's --speed and the Python package.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct SpiSpeed {
    double kHz;
    std::string_view text;  // as the lists show it, in kHz
};

inline constexpr std::array<SpiSpeed, 7> SpiSpeeds{{
    {3000, "3000"},
    {750, "750"},
    {187.5, "187.5"},
    {93.75, "93.75"},
    {6000, "6000"},
    {1500, "1500"},
    {375, "375"},
}};

// The speed code of a rate in kHz, or nothing when the board has no such rate.
constexpr std::optional<std::uint8_t> SpiSpeedIndex(double kHz) {
    for (std::size_t i = 0; i < SpiSpeeds.size(); ++i)
        if (SpiSpeeds[i].kHz == kHz) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

// The same for the rate as text ("187.5").
constexpr std::optional<std::uint8_t> SpiSpeedIndex(std::string_view text) {
    for (std::size_t i = 0; i < SpiSpeeds.size(); ++i)
        if (SpiSpeeds[i].text == text) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}
