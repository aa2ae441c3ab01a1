/*
 * Turns the source time plus a kept offset into seven packed-BCD registers, and turns a written
 * set of time registers back into that offset. A write transfer fills pendingTime_, and
 * EndTransfer applies it: either it freezes the clock (halt bit) or it stores the seconds between
 * the written and source times plus a weekday correction. BeginRead copies the current time into
 * registers 0-6, so one transfer reads a single consistent snapshot while registers 7-63 act as
 * plain RAM.
 */
#include "SimClock.h"

#include <algorithm>

#include "CivilTime.h"
#include "core/RtcTime.h"

namespace sim {

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

// Counts seconds from the origin DaysFromCivil uses, which CivilFromDays reverses below. In the
// offset only differences matter, so the origin cancels out.
std::int64_t SecondsOf(const ClockTime& t) {
    return DaysFromCivil(t.year, t.month, t.date) * SecondsPerDay + t.hours * 3600 + t.minutes * 60 + t.seconds;
}

// Rounds toward negative infinity, so a negative total still gives a second-of-day from 0 to
// 86399. For example, -1 / 86400 gives -1 here, where plain division gives 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Always yields 0-6; for example -2 becomes 5.
int Wrap7(std::int64_t v) {
    std::int64_t w = v % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w);
}

// Out-of-range BCD is pinned to the field's range; for example, minutes written as 0x75 decode to
// 75 and are stored as 59.
int Field(std::uint8_t bcd, int low, int high) { return std::clamp(FromPackedBcd(bcd), low, high); }

}  // namespace

ClockTime LocalClockTime() {
    const mem::RtcTime host = mem::HostLocalTime();
    ClockTime t;
    t.hours = host.hour;
    t.minutes = host.minute;
    t.seconds = host.second;
    t.weekday = host.weekday;
    t.date = host.day;
    t.month = host.month;
    t.year = host.year;
    return t;
}

SimClock::SimClock() : source_(LocalClockTime) {}

// An empty function falls back to the local time, so source_ is always callable.
void SimClock::SetSource(Source source) { source_ = source ? std::move(source) : Source(LocalClockTime); }

std::array<std::uint8_t, 7> SimClock::RegistersAt(const ClockTime& t) const {
    const std::int64_t sourceDays = DaysFromCivil(t.year, t.month, t.date);
    const std::int64_t s = SecondsOf(t) + offsetSeconds_;
    const std::int64_t days = FloorDiv(s, SecondsPerDay);
    const std::int64_t sod = s - days * SecondsPerDay;
    const CivilDate d = CivilFromDays(days);
    // Shifts the source's weekday by the whole days the offset moves the date, then by the
    // adjustment. For example, source Sunday (1), offset +1 day, adjustment 0: Wrap7(0 + 1) + 1 =
    // 2.
    const int weekday = Wrap7(t.weekday - 1 + (days - sourceDays) + weekdayAdjust_) + 1;
    // Keeps the last two digits and stays non-negative even for a negative year.
    const int year = static_cast<int>(((d.year % 100) + 100) % 100);
    return {ToPackedBcd(static_cast<int>(sod % 60)),
            ToPackedBcd(static_cast<int>(sod / 60 % 60)),
            ToPackedBcd(static_cast<int>(sod / 3600)),
            ToPackedBcd(weekday),
            ToPackedBcd(d.day),
            ToPackedBcd(d.month),
            ToPackedBcd(year)};
}

std::array<std::uint8_t, 7> SimClock::TimeRegisters() const { return halted_ ? haltedTime_ : RegistersAt(source_()); }

void SimClock::Halt(const std::array<std::uint8_t, 7>& registers) {
    halted_ = true;
    haltedTime_ = registers;
    // The stored copy always carries the halt bit, so reads show it as set.
    haltedTime_[0] |= 0x80;
}

void SimClock::BeginWrite() {
    EndTransfer();
    expectPointer_ = true;
    // Seeds the pending time with the present registers, so registers this transfer leaves
    // unwritten keep their current values.
    pendingTime_ = TimeRegisters();
}

void SimClock::BeginRead() {
    EndTransfer();
    expectPointer_ = false;
    // The time registers are read as one consistent snapshot per transfer.
    const auto now = TimeRegisters();
    std::copy(now.begin(), now.end(), registers_.begin());
}

void SimClock::WriteByte(std::uint8_t value) {
    if (expectPointer_) {
        pointer_ = static_cast<std::uint8_t>(value % RegisterCount);
        expectPointer_ = false;
        return;
    }
    // Time registers wait in pendingTime_ until EndTransfer; RAM registers take the byte at once.
    if (pointer_ < pendingTime_.size()) {
        pendingTime_[pointer_] = value;
        timeWritten_ = true;
    } else {
        registers_[pointer_] = value;
    }
    pointer_ = static_cast<std::uint8_t>((pointer_ + 1) % RegisterCount);
}

std::uint8_t SimClock::ReadByte() {
    const std::uint8_t value = registers_[pointer_];
    pointer_ = static_cast<std::uint8_t>((pointer_ + 1) % RegisterCount);
    return value;
}

void SimClock::EndTransfer() {
    expectPointer_ = false;
    if (!timeWritten_) return;
    timeWritten_ = false;

    const auto& p = pendingTime_;
    // The halt bit set: the time stands still at what was written.
    if (p[0] & 0x80) {
        Halt(p);
        return;
    }
    halted_ = false;
    ClockTime set;
    set.seconds = Field(p[0] & 0x7F, 0, 59);
    set.minutes = Field(p[1] & 0x7F, 0, 59);
    // A 12-hour value maps 12 AM to 0 and 12 PM to 12; for example, 0x72 (PM, 12) gives 12 % 12 +
    // 12 = 12.
    if (p[2] & 0x40) {  // 12-hour form: bit 5 is PM
        const int h12 = Field(p[2] & 0x1F, 1, 12);
        set.hours = h12 % 12 + ((p[2] & 0x20) ? 12 : 0);
    } else {
        set.hours = Field(p[2] & 0x3F, 0, 23);
    }
    const int weekday = Field(p[3] & 0x07, 1, 7);
    set.date = Field(p[4] & 0x3F, 1, 31);
    set.month = Field(p[5] & 0x1F, 1, 12);
    set.year = 2000 + Field(p[6], 0, 99);

    const ClockTime now = source_();
    offsetSeconds_ = SecondsOf(set) - SecondsOf(now);
    // The old adjustment is cleared so that RegistersAt(now) yields the uncorrected weekday. For
    // example, if 3 is written and 5 is computed, the adjustment becomes Wrap7(-2) = 5, and later
    // reads give 3 again.
    weekdayAdjust_ = 0;
    const int computed = FromPackedBcd(RegistersAt(now)[3]);
    weekdayAdjust_ = Wrap7(weekday - computed);
}

}  // namespace sim
