/*
 * Runs the server side of the telnet COM-PORT-OPTION protocol as a byte-at-a-time state machine
 * whose state persists between calls. FromClient fixes the mode from the first byte it sees. In
 * telnet mode, data bytes go to toLine, option verbs go to Negotiate, and subnegotiation bytes are
 * gathered by KeepSub into sub_. Once a subnegotiation ends, Subnegotiation acts on it through the
 * ComPort and answers with Reply. ToClient escapes line data going the other way.
 */
#include "cli/Rfc2217.h"

namespace cli::rfc2217 {

namespace {

// Binary, suppress-go-ahead and com-port are the only options accepted; any other, echo included,
// is answered with DONT or WONT.
bool Supported(std::uint8_t option) { return option == OptBinary || option == OptSga || option == OptComPort; }

void Put(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

// The client spoke telnet: offer an 8-bit path both ways.
void Session::Begin(std::vector<std::uint8_t>& toClient) {
    // Both directions of binary are marked in force as they are offered, so a client that agrees
    // (DO or WILL BINARY) gets no second answer from Negotiate.
    mode_ = Mode::Telnet;
    ours_[OptBinary] = true;
    theirs_[OptBinary] = true;
    Put(toClient, {Iac, Will, OptBinary, Iac, Do, OptBinary});
}

void Session::FromClient(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& toLine,
                         std::vector<std::uint8_t>& toClient) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = data[i];
        // The mode is chosen once. When the first byte is IAC, Begin runs and the same byte then
        // falls through to the switch, moving state_ to Iac. Any other first byte makes every
        // later byte plain data, including 255.
        if (mode_ == Mode::Undecided) {
            if (b == Iac) Begin(toClient);
            else mode_ = Mode::Raw;
        }
        if (mode_ == Mode::Raw) {
            toLine.push_back(b);
            continue;
        }
        // Because state_ outlives the call, a command split across two reads resumes where it
        // stopped.
        switch (state_) {
            case State::Data:
                if (b == Iac) state_ = State::Iac;
                else toLine.push_back(b);
                break;
            case State::Iac:
                // IAC IAC is an escaped data byte 255.
                if (b == Iac) {
                    toLine.push_back(Iac);
                    state_ = State::Data;
                } else if (b == Will || b == Wont || b == Do || b == Dont) {
                    verb_ = b;
                    state_ = State::Option;
                } else if (b == Sb) {
                    sub_.clear();
                    subTooLong_ = false;
                    state_ = State::Sub;
                } else {
                    state_ = State::Data;  // NOP, break, go-ahead and the rest: nothing to do
                }
                break;
            case State::Option:
                // Any byte value is a valid index into the 256-entry ours_ and theirs_ tables.
                Negotiate(verb_, b, toClient);
                state_ = State::Data;
                break;
            case State::Sub:
                if (b == Iac) state_ = State::SubIac;
                else KeepSub(b);
                break;
            case State::SubIac:
                // Inside a subnegotiation, IAC IAC stands for one literal 255 in the value.
                if (b == Iac) {
                    KeepSub(Iac);
                    state_ = State::Sub;
                } else {
                    // IAC SE, or a malformed end taken as one.
                    if (subTooLong_) ++tooLong_;
                    else Subnegotiation(toClient);
                    // Whatever it held goes with it: a long one leaves no
                    // large buffer behind.
                    std::vector<std::uint8_t>().swap(sub_);
                    subTooLong_ = false;
                    state_ = State::Data;
                }
                break;
        }
    }
}

// The check runs before the push, so the 257th byte is the one that sets subTooLong_. From then on
// the buffer is freed and every further byte is ignored until the closing IAC.
void Session::KeepSub(std::uint8_t b) {
    if (subTooLong_) return;
    if (sub_.size() >= MaxSubnegotiation) {
        subTooLong_ = true;
        std::vector<std::uint8_t>().swap(sub_);
        return;
    }
    sub_.push_back(b);
}

// Answers a request only when it changes an option's state, so the two
// sides never loop acknowledging each other.
void Session::Negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& toClient) {
    // Example: a first WILL 44 sends DO 44 and records it, and a repeated WILL 44 sends nothing.
    // WILL 1 (echo) is answered DONT 1 each time, because it is never recorded.
    switch (verb) {
        case Will:  // the client offers to perform it
            if (Supported(option)) {
                if (!theirs_[option]) Put(toClient, {Iac, Do, option});
                theirs_[option] = true;
            } else {
                Put(toClient, {Iac, Dont, option});
            }
            break;
        case Wont:
            if (theirs_[option]) Put(toClient, {Iac, Dont, option});
            theirs_[option] = false;
            break;
        case Do:  // the client asks the server to perform it
            if (Supported(option)) {
                if (!ours_[option]) Put(toClient, {Iac, Will, option});
                ours_[option] = true;
            } else {
                Put(toClient, {Iac, Wont, option});
            }
            break;
        case Dont:
            if (ours_[option]) Put(toClient, {Iac, Wont, option});
            ours_[option] = false;
            break;
        default: break;
    }
}

// The answer code is the command plus 100, so SET-BAUDRATE (1) is answered as 101. A value byte of
// 255 is doubled so the client does not read it as a command.
void Session::Reply(std::uint8_t command, const std::vector<std::uint8_t>& value, std::vector<std::uint8_t>& toClient) {
    Put(toClient, {Iac, Sb, OptComPort, static_cast<std::uint8_t>(command + ServerOffset)});
    for (std::uint8_t b : value) {
        toClient.push_back(b);
        if (b == Iac) toClient.push_back(Iac);
    }
    Put(toClient, {Iac, Se});
}

void Session::Subnegotiation(std::vector<std::uint8_t>& toClient) {
    // sub_[0] is the option and sub_[1] the command. Anything shorter than two bytes, or for
    // another option, is dropped without a reply.
    if (sub_.size() < 2 || sub_[0] != OptComPort) return;
    const std::uint8_t command = sub_[1];
    const std::vector<std::uint8_t> value(sub_.begin() + 2, sub_.end());
    // An empty value gives 0, which the ComPort setters treat as a query.
    const std::uint8_t first = value.empty() ? 0 : value[0];
    switch (command) {
        case Signature:
            // A client announcing its own signature (a non-empty value) gets no answer; only the
            // empty request is answered.
            if (value.empty()) {
                const std::string name = "velquor-cli";
                Reply(Signature, std::vector<std::uint8_t>(name.begin(), name.end()), toClient);
            }
            break;
        case SetBaudrate: {
            if (value.size() != 4) break;
            // The speed arrives big-endian: 00 01 C2 00 gives 115200. The reply carries whatever
            // speed the port kept.
            const std::uint32_t asked = (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                                        (std::uint32_t{value[2]} << 8) | value[3];
            const std::uint32_t now = port_.Baudrate(asked);
            Reply(SetBaudrate,
                  {static_cast<std::uint8_t>(now >> 24), static_cast<std::uint8_t>(now >> 16),
                   static_cast<std::uint8_t>(now >> 8), static_cast<std::uint8_t>(now)},
                  toClient);
            break;
        }
        case SetDatasize: Reply(SetDatasize, {port_.Datasize(first)}, toClient); break;
        case SetParity: Reply(SetParity, {port_.Parity(first)}, toClient); break;
        case SetStopsize: Reply(SetStopsize, {port_.Stopsize(first)}, toClient); break;
        case SetControl: {
            // The board has no flow control, break or modem lines: the
            // control lines are remembered and echoed, the rest answered
            // with what the line does (no flow control, no break).
            std::uint8_t now = first;
            // Codes 0-3 and 17-19 are flow control, 4-6 break, 7-9 DTR, 10-12 RTS, and 13-16
            // inbound flow control. Codes 7 and 10 only ask for the stored state. For example, 9
            // stores dtr_ = 9 and echoes 9, and a code above 19 is echoed unchanged.
            if (first <= 3 || (first >= 17 && first <= 19)) now = 1;  // flow control: none
            else if (first >= 4 && first <= 6) now = 6;               // break: off
            else if (first == 7) now = dtr_;
            else if (first == 8 || first == 9) now = dtr_ = first;
            else if (first == 10) now = rts_;
            else if (first == 11 || first == 12) now = rts_ = first;
            else if (first >= 13 && first <= 16) now = 14;  // inbound flow control: none
            Reply(SetControl, {now}, toClient);
            break;
        }
        case NotifyLinestate: Reply(NotifyLinestate, {0}, toClient); break;
        case NotifyModemstate:
            // A line that is always ready: carrier, DSR and CTS on.
            Reply(NotifyModemstate, {static_cast<std::uint8_t>(0xB0 & modemstateMask_)}, toClient);
            break;
        // Suspend and resume get no reply. They only set the flag that Suspended() reports.
        case FlowcontrolSuspend: suspended_ = true; break;
        case FlowcontrolResume: suspended_ = false; break;
        case SetLinestateMask: Reply(SetLinestateMask, {first}, toClient); break;
        case SetModemstateMask:
            modemstateMask_ = first;
            Reply(SetModemstateMask, {first}, toClient);
            break;
        case PurgeData:
            // Code 1 purges received data, 2 transmitted data, and 3 both. Any other value is
            // ignored without a reply.
            if (first >= 1 && first <= 3) {
                port_.Purge(first != 2, first != 1);
                Reply(PurgeData, {first}, toClient);
            }
            break;
        default: break;
    }
}

// In raw and undecided modes the bytes pass unchanged; only telnet mode doubles 255.
void Session::ToClient(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& toClient) const {
    for (std::size_t i = 0; i < n; ++i) {
        toClient.push_back(data[i]);
        if (mode_ == Mode::Telnet && data[i] == Iac) toClient.push_back(Iac);
    }
}

}  // namespace cli::rfc2217
