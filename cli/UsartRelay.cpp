/*
 * Connects a bridge client to the board's USART through two byte queues: toLine_ holds the
 * client's bytes for the line, and held_ holds what the board received, waiting for the client.
 * Pump alternates one run of sends with a Poll of the board, and Cut repeats such rounds between
 * clients until the board goes quiet. The ComPort setters each change one field of current_ and
 * pass it through Apply, which checks it, reconfigures the board and logs. Drop counts are kept
 * twice, since the last report and in total, and ReportDrops writes and resets only the first set.
 */
#include "cli/UsartRelay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <ostream>

#include "core/SpeedDivisor.h"

namespace cli {

namespace {

// Indexed by LineSettings::parity in the board's order 0-4.
constexpr char ParityLetters[] = {'N', 'O', 'E', 'M', 'S'};

}  // namespace

std::string LineSettingsText(const LineSettings& s) {
    // A parity above 4 shows as '?'. For example {115200, 8, 0, 1} becomes "115200 8N1", and
    // stopBits 3 prints as "1.5".
    const char parity = s.parity < sizeof ParityLetters ? ParityLetters[s.parity] : '?';
    return std::to_string(s.speed) + ' ' + std::to_string(s.dataBits) + parity +
           (s.stopBits == LineSettings::StopBitsOneAndHalf ? std::string("1.5") : std::to_string(s.stopBits));
}

UsartRelay::UsartRelay(session::Bus& board, const seq::UsartSettings& settings, std::uint32_t speed, std::ostream& err,
                       std::size_t maxHeld)
    : board_(board), err_(err), settings_(settings), maxHeld_(maxHeld) {
    current_.speed = speed;
    current_.dataBits = settings.dataBits;
    current_.parity = settings.parityIndex;
    // The board's stop-bit index 0 or 1 becomes a count of 1 or 2.
    current_.stopBits = static_cast<std::uint8_t>(settings.stopBitsIndex + 1);
}

void UsartRelay::Queue(const std::uint8_t* data, std::size_t n) { toLine_.insert(toLine_.end(), data, data + n); }

void UsartRelay::DropUnsent() {
    droppedUnsent_ += toLine_.size();
    droppedUnsentTotal_ += toLine_.size();
    // Swapping with an empty deque releases its memory, which clear() would not.
    std::deque<std::uint8_t>().swap(toLine_);
}

std::size_t UsartRelay::Pump(bool clientConnected) {
    const std::size_t run = std::min(toLine_.size(), UsartSendsPerRead);
    if (run > 0) {
        // The bytes are copied out and erased only after UsartSend returns, so if the send throws
        // they stay queued.
        const std::vector<std::uint8_t> bytes(toLine_.begin(), toLine_.begin() + static_cast<std::ptrdiff_t>(run));
        board_.UsartSend(bytes);
        toLine_.erase(toLine_.begin(), toLine_.begin() + static_cast<std::ptrdiff_t>(run));
        if (toLine_.empty()) std::deque<std::uint8_t>().swap(toLine_);
    }
    // The read takes whatever came meanwhile (for a few milliseconds at
    // most), so a line that answers every byte sent keeps up.
    return run + Poll(clientConnected);
}

bool UsartRelay::Cut() {
    if (!toLine_.empty()) {
        // While line bytes remain, each call sends one run. The board bytes taken meanwhile are
        // dropped, because no client is counted as connected.
        Pump(false);
        return false;
    }
    // The drain takes at most 1024 values a call, capped by what is left of the MaxCut budget. It
    // finishes when a Poll takes nothing, or once the total reaches 65536, after at least 64
    // calls. cutTaken_ is then reset for the next cut.
    const std::size_t taken = Poll(false, std::min<std::size_t>(1024, MaxCut - cutTaken_));
    cutTaken_ += taken;
    if (taken > 0 && cutTaken_ < MaxCut) return false;
    cutTaken_ = 0;
    return true;
}

std::size_t UsartRelay::Poll(bool clientConnected, std::size_t max) {
    // A stream of values is taken in long runs (fewer system calls a byte
    // on the client's side), but never so long that the client's own bytes
    // wait: a run ends after a few milliseconds, though never before 16
    // values (as many as a Pump's run of sends can bring back).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
    std::size_t taken = 0;
    for (; taken < max; ++taken) {
        // The clock is read only at every 16th value, which keeps clock calls rare and lets a run
        // take at least 16 values when the board has them.
        if (taken > 0 && taken % 16 == 0 && std::chrono::steady_clock::now() >= until) break;
        const std::optional<std::uint8_t> value = board_.UsartTake();
        if (!value) break;
        if (!clientConnected) {
            ++droppedIdle_;
            ++droppedIdleTotal_;
            continue;
        }
        // The oldest byte goes first, so held_ never grows past maxHeld_.
        if (held_.size() >= maxHeld_) {
            held_.pop_front();
            ++droppedFull_;
            ++droppedFullTotal_;
        }
        held_.push_back(*value);
    }
    return taken;
}

// Peek copies without removing; the caller passes what it actually sent to Consume, which clamps n
// to what is held.
std::vector<std::uint8_t> UsartRelay::Peek(std::size_t max) const {
    const std::size_t n = std::min(max, held_.size());
    return std::vector<std::uint8_t>(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
}

void UsartRelay::Consume(std::size_t n) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(std::min(n, held_.size())));
}

void UsartRelay::ClientGone() {
    // Unread bytes count as "did not read" drops in the report that follows.
    droppedFull_ += held_.size();
    droppedFullTotal_ += held_.size();
    // The next client may never read as much: the memory goes too.
    std::deque<std::uint8_t>().swap(held_);
    ReportDrops();
}

void UsartRelay::ReportDrops() {
    if (droppedIdle_ > 0)
        err_ << "velquor-cli: dropped " << droppedIdle_ << " received byte" << (droppedIdle_ == 1 ? "" : "s")
             << " while no client was connected\n";
    if (droppedFull_ > 0)
        err_ << "velquor-cli: dropped " << droppedFull_ << " received byte" << (droppedFull_ == 1 ? "" : "s")
             << " the client did not read (at most " << maxHeld_ << " are held)\n";
    if (droppedUnsent_ > 0)
        err_ << "velquor-cli: dropped " << droppedUnsent_ << " byte" << (droppedUnsent_ == 1 ? "" : "s")
             << " the client sent that had not gone out on the line (the client was lost)\n";
    err_.flush();
    // Only the per-report counters are reset; the totals keep growing.
    droppedIdle_ = droppedFull_ = droppedUnsent_ = 0;
}

bool UsartRelay::Apply(const LineSettings& wanted) {
    // Unchanged settings return true without touching the board or writing anything.
    if (wanted == current_) return true;
    const auto refuse = [&](const std::string& why) {
        err_ << "velquor-cli: the client asked for " << LineSettingsText(wanted) << ": " << why << "; keeping "
             << LineSettingsText(current_) << '\n';
        err_.flush();
        return false;
    };
    seq::UsartSettings next = settings_;
    try {
        // Speeds above INT32_MAX are clamped before the cast. An exception from the divisor
        // becomes the refusal text.
        next.divisor =
            UsartSpeedDivisorByte(static_cast<std::int32_t>(std::min<std::uint32_t>(wanted.speed, INT32_MAX)));
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    if (wanted.dataBits < 5 || wanted.dataBits > 9) return refuse("the board takes 5 to 9 data bits");
    // Mark and space are checked before the general parity test so they get their own messages.
    if (wanted.parity == LineSettings::ParityMark)
        return refuse("the board has no mark parity (it takes none, odd or even)");
    if (wanted.parity == LineSettings::ParitySpace)
        return refuse("the board has no space parity (it takes none, odd or even)");
    if (wanted.parity > 2) return refuse("the board takes no parity, odd or even");
    if (wanted.stopBits == LineSettings::StopBitsOneAndHalf)
        return refuse("the board has no 1.5 stop bits (it takes 1 or 2)");
    if (wanted.stopBits < 1 || wanted.stopBits > 2) return refuse("the board takes 1 or 2 stop bits");
    next.dataBits = wanted.dataBits;
    next.parityIndex = wanted.parity;
    next.stopBitsIndex = static_cast<std::uint8_t>(wanted.stopBits - 1);
    // As the page's Apply: configure, then start.
    board_.UsartConfigure(next);
    board_.UsartStart();
    settings_ = next;
    current_ = wanted;
    err_ << "velquor-cli: line set to " << LineSettingsText(current_) << " (divisor "
         << static_cast<unsigned>(next.divisor) << ")\n";
    // The divisor above accepted the speed, so it is within the board's range.
    if (const std::string warning = UsartRateWarning(static_cast<std::int32_t>(wanted.speed)); !warning.empty())
        err_ << "velquor-cli: warning: " << warning << '\n';
    err_.flush();
    return true;
}

std::uint32_t UsartRelay::Baudrate(std::uint32_t requested) {
    if (requested != 0) {
        LineSettings s = current_;
        s.speed = requested;
        // When Apply refuses, current_ is untouched, so the reply carries the old speed. A request
        // of 0 is only a query.
        Apply(s);
    }
    return current_.speed;
}

std::uint8_t UsartRelay::Datasize(std::uint8_t requested) {
    if (requested != 0) {
        LineSettings s = current_;
        s.dataBits = requested;
        Apply(s);
    }
    return current_.dataBits;
}

std::uint8_t UsartRelay::Parity(std::uint8_t requested) {
    if (requested != 0) {
        LineSettings s = current_;
        // The protocol's codes 1-5 are none, odd, even, mark, space: the
        // same order, so mark and space are asked for as such (and refused).
        s.parity = static_cast<std::uint8_t>(requested - 1);
        // For example, protocol code 4 becomes 3 (mark) and is refused. Out-of-range codes land
        // above 2 and are refused too.
        Apply(s);
    }
    // The board's 0-2 maps back to protocol codes 1-3.
    return static_cast<std::uint8_t>(current_.parity + 1);
}

std::uint8_t UsartRelay::Stopsize(std::uint8_t requested) {
    if (requested != 0) {
        LineSettings s = current_;
        // The protocol's 1.5 code is turned into StopBitsOneAndHalf, which Apply refuses. Codes 1
        // and 2 pass through unchanged.
        s.stopBits = requested == rfc2217::Stop15 ? LineSettings::StopBitsOneAndHalf : requested;
        Apply(s);
    }
    return current_.stopBits;
}

// Unlike DropUnsent, these purged bytes are not counted as drops.
void UsartRelay::Purge(bool received, bool transmitted) {
    if (received) held_.clear();
    if (transmitted) toLine_.clear();
}

}  // namespace cli
