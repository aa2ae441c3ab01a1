#pragma once
// The server side of the telnet COM-PORT-OPTION protocol (RFC 2217) as pure
// code: bytes from the client go in, data for the serial line, replies for
// the client and calls on the port come out. No sockets, no clock.
//
// A client that opens with a telnet command (IAC ...) gets the protocol;
// one that sends plain data first, or nothing before the caller decides
// (DecideRaw), gets a raw byte stream both ways.
//
// Whatever a client sends, the session holds at most MaxSubnegotiation
// bytes of it: a longer subnegotiation is read to its end and ignored, as
// telnet servers do. The replies to a stream's first n bytes are at most
// MaxReplyPerByte * n + 6 bytes (the opening offer), so a caller that stops
// reading a client whose replies it cannot send keeps its queue bounded too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli::rfc2217 {

inline constexpr std::uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
inline constexpr std::uint8_t OptBinary = 0, OptEcho = 1, OptSga = 3, OptComPort = 44;

// Client-to-server COM-PORT-OPTION commands; the server answers with the
// command + 100.
enum Command : std::uint8_t {
    Signature = 0,
    SetBaudrate = 1,
    SetDatasize = 2,
    SetParity = 3,
    SetStopsize = 4,
    SetControl = 5,
    NotifyLinestate = 6,
    NotifyModemstate = 7,
    FlowcontrolSuspend = 8,
    FlowcontrolResume = 9,
    SetLinestateMask = 10,
    SetModemstateMask = 11,
    PurgeData = 12,
};
inline constexpr std::uint8_t ServerOffset = 100;

// The longest subnegotiation kept (option, command and value, unescaped);
// the longest meaningful one, a client's signature text, is far shorter.
inline constexpr std::size_t MaxSubnegotiation = 256;
// The most reply bytes one client byte can cause: the shortest command
// answered (IAC SB 44 0 IAC SE, 6 bytes) gets the longest fixed reply (the
// signature, 17 bytes).
inline constexpr std::size_t MaxReplyPerByte = 3;

// Parity and stop-size codes of the protocol.
enum ParityCode : std::uint8_t { ParityNone = 1, ParityOdd = 2, ParityEven = 3, ParityMark = 4, ParitySpace = 5 };
enum StopCode : std::uint8_t { Stop1 = 1, Stop2 = 2, Stop15 = 3 };

// What the session asks of the serial port. Each setter takes the requested
// value (0: the client only asks) and returns the value in force afterwards,
// so a setting the port refuses is answered with the old one.
class ComPort {
public:
    virtual ~ComPort() = default;
    virtual std::uint32_t Baudrate(std::uint32_t requested) = 0;
    virtual std::uint8_t Datasize(std::uint8_t requested) = 0;
    virtual std::uint8_t Parity(std::uint8_t requested) = 0;
    virtual std::uint8_t Stopsize(std::uint8_t requested) = 0;
    // Drops data not yet delivered: received from the line, sent to it.
    virtual void Purge(bool received, bool transmitted) = 0;
};

class Session {
public:
    explicit Session(ComPort& port) : port_(port) {}

    enum class Mode { Undecided, Raw, Telnet };
    Mode CurrentMode() const { return mode_; }
    // No telnet command came first: plain bytes from now on.
    void DecideRaw() {
        if (mode_ == Mode::Undecided) mode_ = Mode::Raw;
    }

    // Bytes from the client: data for the line is appended to toLine, the
    // answers to toClient.
    void FromClient(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& toLine,
                    std::vector<std::uint8_t>& toClient);
    // Line data for the client, IAC doubled in telnet mode.
    void ToClient(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& toClient) const;

    // The client asked the server to hold its data (FLOWCONTROL-SUSPEND).
    bool Suspended() const { return suspended_; }

    // Bytes of an unfinished subnegotiation held (at most MaxSubnegotiation).
    std::size_t SubnegotiationHeld() const { return sub_.size(); }
    // Subnegotiations ignored because they were longer than MaxSubnegotiation.
    std::uint64_t SubnegotiationsTooLong() const { return tooLong_; }

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void Begin(std::vector<std::uint8_t>& toClient);
    void Negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& toClient);
    void Subnegotiation(std::vector<std::uint8_t>& toClient);
    void KeepSub(std::uint8_t b);
    void Reply(std::uint8_t command, const std::vector<std::uint8_t>& value, std::vector<std::uint8_t>& toClient);

    ComPort& port_;
    Mode mode_ = Mode::Undecided;
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::vector<std::uint8_t> sub_;
    bool subTooLong_ = false;  // the one being read passed MaxSubnegotiation
    std::uint64_t tooLong_ = 0;
    // Options in force: we perform (WILL sent and agreed), the client performs.
    bool ours_[256] = {};
    bool theirs_[256] = {};
    bool suspended_ = false;
    std::uint8_t dtr_ = 8, rts_ = 11;  // SET-CONTROL states: DTR on, RTS on
    // The board reports no line state (no errors, no break), so a client's
    // line-state mask is acknowledged but never has anything to select;
    // the modem-state mask shapes the answer to NOTIFY-MODEMSTATE.
    std::uint8_t modemstateMask_ = 255;
};

}  // namespace cli::rfc2217
