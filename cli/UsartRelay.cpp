#include "cli/UsartRelay.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <ostream>

#include "core/SpeedDivisor.h"

namespace cli {

namespace {

constexpr char ParityLetters[] = {'N', 'O', 'E'};

}  // namespace

std::string LineSettingsText(const LineSettings& s) {
    return std::to_string(s.speed) + ' ' + std::to_string(s.dataBits) + ParityLetters[s.parity % 3] +
           std::to_string(s.stopBits);
}

UsartRelay::UsartRelay(session::Bus& board, const seq::UsartSettings& settings, std::uint32_t speed, std::ostream& err,
                       std::size_t maxHeld)
    : board_(board), err_(err), settings_(settings), maxHeld_(maxHeld) {
    current_.speed = speed;
    current_.dataBits = settings.dataBits;
    current_.parity = settings.parityIndex;
    current_.stopBits = static_cast<std::uint8_t>(settings.stopBitsIndex + 1);
}

void UsartRelay::Send(const std::uint8_t* data, std::size_t n) {
    if (n == 0) return;
    board_.UsartSend(std::vector<std::uint8_t>(data, data + n));
}

std::size_t UsartRelay::Poll(bool clientConnected, std::size_t max) {
    // A stream of values is taken in long runs (fewer system calls a byte
    // on the client's side), but never so long that the client's own bytes
    // wait: a run ends after a few milliseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
    std::size_t taken = 0;
    for (; taken < max; ++taken) {
        if (taken % 16 == 15 && std::chrono::steady_clock::now() >= until) break;
        const std::optional<std::uint8_t> value = board_.UsartTake();
        if (!value) break;
        if (!clientConnected) {
            ++droppedIdle_;
            ++droppedIdleTotal_;
            continue;
        }
        if (held_.size() >= maxHeld_) {
            held_.pop_front();
            ++droppedFull_;
            ++droppedFullTotal_;
        }
        held_.push_back(*value);
    }
    return taken;
}

std::vector<std::uint8_t> UsartRelay::Peek(std::size_t max) const {
    const std::size_t n = std::min(max, held_.size());
    return std::vector<std::uint8_t>(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
}

void UsartRelay::Consume(std::size_t n) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(std::min(n, held_.size())));
}

void UsartRelay::ClientGone() {
    droppedFull_ += held_.size();
    droppedFullTotal_ += held_.size();
    held_.clear();
    ReportDrops();
}

void UsartRelay::ReportDrops() {
    if (droppedIdle_ > 0)
        err_ << "velquor-cli: dropped " << droppedIdle_ << " received byte" << (droppedIdle_ == 1 ? "" : "s")
             << " while no client was connected\n";
    if (droppedFull_ > 0)
        err_ << "velquor-cli: dropped " << droppedFull_ << " received byte" << (droppedFull_ == 1 ? "" : "s")
             << " the client did not read (at most " << maxHeld_ << " are held)\n";
    err_.flush();
    droppedIdle_ = droppedFull_ = 0;
}

bool UsartRelay::Apply(const LineSettings& wanted) {
    if (wanted == current_) return true;
    const auto refuse = [&](const std::string& why) {
        err_ << "velquor-cli: the client asked for " << LineSettingsText(wanted) << ": " << why << "; keeping "
             << LineSettingsText(current_) << '\n';
        err_.flush();
        return false;
    };
    seq::UsartSettings next = settings_;
    try {
        next.divisor =
            UsartSpeedDivisorByte(static_cast<std::int32_t>(std::min<std::uint32_t>(wanted.speed, INT32_MAX)));
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    if (wanted.dataBits < 5 || wanted.dataBits > 9) return refuse("the board takes 5 to 9 data bits");
    if (wanted.parity > 2) return refuse("the board takes no parity, odd or even");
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
        // Mark and space have no place on the board: asked for as such, refused.
        s.parity = static_cast<std::uint8_t>(requested - 1);
        Apply(s);
    }
    return static_cast<std::uint8_t>(current_.parity + 1);
}

std::uint8_t UsartRelay::Stopsize(std::uint8_t requested) {
    if (requested != 0) {
        LineSettings s = current_;
        s.stopBits = requested == rfc2217::Stop15 ? 3 : requested;  // 1.5 is refused
        Apply(s);
    }
    return current_.stopBits;
}

void UsartRelay::Purge(bool received, bool) {
    // Bytes for the line go out as they come: only the held ones can go.
    if (received) held_.clear();
}

}  // namespace cli
