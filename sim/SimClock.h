#pragma once
// A real-time clock on the simulated I2C bus. Registers 0-6 hold seconds,
// minutes, hours (24-hour), day of week (1 = Sunday), date, month and year
// (00-99 for 2000-2099) in packed BCD; registers 7-63 are plain RAM. The
// register pointer behaves like the EEPROM's and wraps from 63 to 0.
//
// The time comes from a source (the system's local time unless a test fixes
// it). Writing time registers sets the clock: the written values are
// collected during the write transfer and take effect at its end, as an
// offset from the source that later reads keep.
//
// Bit 7 of the seconds register is the clock-halt bit: written as 1 it stops
// the oscillator, and the time registers then stand still and read back as
// written (the bit included) until a write clears it; the clock runs on from
// the time the registers then hold.

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

struct ClockTime {
    int hours = 12;
    int minutes = 34;
    int seconds = 56;
    int weekday = 1;  // 1 = Sunday ... 7 = Saturday
    int date = 1;
    int month = 1;
    int year = 2026;
};

// The local time of the machine (a leap second reads as :59).
ClockTime LocalClockTime();

class SimClock {
public:
    static constexpr std::size_t RegisterCount = 64;
    using Source = std::function<ClockTime()>;

    SimClock();

    void SetSource(Source source);

    // A transfer addressed the device for writing / for reading.
    void BeginWrite();
    void BeginRead();
    void WriteByte(std::uint8_t value);
    std::uint8_t ReadByte();
    // Start or stop condition: a write transfer that set the time ends.
    void EndTransfer();

    // The seven time registers as they read now.
    std::array<std::uint8_t, 7> TimeRegisters() const;
    std::uint8_t Pointer() const { return pointer_; }

    // How far the clock was set from its source, for keeping it between
    // runs; and registers 7-63 (RAM).
    std::int64_t OffsetSeconds() const { return offsetSeconds_; }
    int WeekdayAdjust() const { return weekdayAdjust_; }
    void SetOffset(std::int64_t seconds, int weekdayAdjust) {
        offsetSeconds_ = seconds;
        weekdayAdjust_ = weekdayAdjust;
    }
    std::array<std::uint8_t, RegisterCount>& Registers() { return registers_; }
    // Whether the clock-halt bit is set; the time registers as they stand
    // still while it is. Halt() stops the clock at those registers (bit 7 of
    // the first is the halt bit itself), for restoring a kept state.
    bool Halted() const { return halted_; }
    const std::array<std::uint8_t, 7>& HaltedRegisters() const { return haltedTime_; }
    void Halt(const std::array<std::uint8_t, 7>& registers);

private:
    std::array<std::uint8_t, 7> RegistersAt(const ClockTime& t) const;

    Source source_;
    std::int64_t offsetSeconds_ = 0;
    int weekdayAdjust_ = 0;
    std::array<std::uint8_t, RegisterCount> registers_{};  // 0-6 latched, 7-63 RAM
    std::array<std::uint8_t, 7> pendingTime_{};
    bool halted_ = false;
    std::array<std::uint8_t, 7> haltedTime_{};
    bool timeWritten_ = false;
    bool expectPointer_ = false;
    std::uint8_t pointer_ = 0;
};

}  // namespace sim
