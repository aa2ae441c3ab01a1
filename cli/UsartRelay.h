#pragma once
// The board's side of `usart bridge`, whatever the client reaches it
// through (a pseudo-terminal or a network port): bytes for the line, the
// bytes the board received held for the client, and the line settings the
// client asks for passed on to the board.
//
// Received bytes are held only for a connected client: while none is
// connected they are dropped (a later client must not get stale bytes),
// and a client that does not read gets at most MaxHeld bytes, the oldest
// dropped first. Both losses are counted and reported on the error stream.
//
// Bytes for the line wait in a queue of their own and go out in runs of
// UsartSendsPerRead, each followed by a read of the board (Pump), so a long
// send never starves the receiving side. The bridge stops taking a client's
// bytes while MaxToLine of them wait.

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/Rfc2217.h"
#include "core/BusSequences.h"
#include "session/Bus.h"
#include "core/UsartPacing.h"

namespace cli {

struct LineSettings {
    // What a client can ask for beyond the board's own settings.
    static constexpr std::uint8_t ParityMark = 3, ParitySpace = 4;
    static constexpr std::uint8_t StopBitsOneAndHalf = 3;

    std::uint32_t speed = 9600;  // bit/s
    std::uint8_t dataBits = 8;   // 5..9
    std::uint8_t parity = 0;     // 0 none, 1 odd, 2 even (the board's order), 3 mark, 4 space
    std::uint8_t stopBits = 1;   // 1, 2, or StopBitsOneAndHalf
    bool operator==(const LineSettings&) const = default;
};

// The text of a line setting: "115200 8N1", "9600 8M1.5".
std::string LineSettingsText(const LineSettings& s);

class UsartRelay final : public rfc2217::ComPort {
public:
    static constexpr std::size_t MaxHeld = 1u << 20;
    static constexpr std::size_t MaxToLine = 4096;
    // The most values a cut between clients drains from a board that never
    // goes quiet (a peer that keeps sending).
    static constexpr std::size_t MaxCut = 1u << 16;

    // The USART is configured with `settings` (read from `speed`) and
    // started. maxHeld: the most bytes held for a client that does not read.
    UsartRelay(session::Bus& board, const seq::UsartSettings& settings, std::uint32_t speed, std::ostream& err,
               std::size_t maxHeld = MaxHeld);

    // Bytes from the client for the line: queued, sent by Pump.
    void Queue(const std::uint8_t* data, std::size_t n);
    // Bytes queued for the line and not yet sent.
    std::size_t ToLine() const { return toLine_.size(); }
    // Whether the bridge may take more of the client's bytes.
    bool RoomForLine() const { return toLine_.size() < MaxToLine; }
    // Drops what is queued for the line (the client that sent it was
    // lost); counted and reported.
    void DropUnsent();

    // One round of the line: up to UsartSendsPerRead queued bytes out, then
    // a Poll. Returns how many bytes moved either way.
    std::size_t Pump(bool clientConnected);
    // Takes up to `max` values the board received (for at most a few
    // milliseconds): held when a client is connected, dropped otherwise.
    // Returns how many were taken.
    std::size_t Poll(bool clientConnected, std::size_t max = 1024);
    // The cut between two clients: sends what is still queued for the line,
    // then takes (and drops, counted) what the board holds until it reports
    // nothing, or MaxCut values. Returns false while there is more to do;
    // called again until it returns true.
    bool Cut();

    // The held bytes, oldest first; Consume removes n of them.
    std::size_t Held() const { return held_.size(); }
    std::vector<std::uint8_t> Peek(std::size_t max) const;
    void Consume(std::size_t n);
    // A client left: what it did not read goes.
    void ClientGone();

    // Applies line settings the client asked for. A setting the board cannot
    // take is reported and the old one kept; false then.
    bool Apply(const LineSettings& wanted);
    const LineSettings& Current() const { return current_; }

    // Writes the drop counts gathered since the last report, if any.
    void ReportDrops();

    // rfc2217::ComPort
    std::uint32_t Baudrate(std::uint32_t requested) override;
    std::uint8_t Datasize(std::uint8_t requested) override;
    std::uint8_t Parity(std::uint8_t requested) override;
    std::uint8_t Stopsize(std::uint8_t requested) override;
    void Purge(bool received, bool transmitted) override;

    std::uint64_t DroppedWithoutClient() const { return droppedIdleTotal_; }
    std::uint64_t DroppedUnread() const { return droppedFullTotal_; }
    std::uint64_t DroppedUnsent() const { return droppedUnsentTotal_; }

private:
    session::Bus& board_;
    std::ostream& err_;
    seq::UsartSettings settings_;
    LineSettings current_;
    std::size_t maxHeld_;
    std::deque<std::uint8_t> held_;
    std::deque<std::uint8_t> toLine_;
    std::size_t cutTaken_ = 0;                                             // values drained by the cut in progress
    std::uint64_t droppedIdle_ = 0, droppedFull_ = 0, droppedUnsent_ = 0;  // since the last report
    std::uint64_t droppedIdleTotal_ = 0, droppedFullTotal_ = 0, droppedUnsentTotal_ = 0;
};

}  // namespace cli
