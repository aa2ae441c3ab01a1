// Fuzzes the RFC 2217 session with whatever a client may send: the same
// bytes fed whole and cut into pieces give the same line data, the same
// replies and the same calls on the port; every reply is a well-formed
// telnet command; the session never holds more than its cap, and the
// replies stay within their bound.
//
// Input: the first byte chooses the cuts (a piece length from 1 to 16, the
// pieces cycling through the input's next bytes) and how often the rest is
// repeated to make the stream (1 to 32 times, so that short inputs reach
// the subnegotiation cap too).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "cli/Rfc2217.h"

namespace {

using namespace cli::rfc2217;
using Bytes = std::vector<std::uint8_t>;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// A port that takes some values and refuses others, and writes down every
// call, so two sessions can be compared call for call.
class RecordingPort : public ComPort {
public:
    std::uint32_t Baudrate(std::uint32_t r) override {
        Note('B', r);
        if (r != 0 && r % 3 != 0) baud = r;
        return baud;
    }
    std::uint8_t Datasize(std::uint8_t r) override {
        Note('D', r);
        if (r >= 5 && r <= 8) size = r;
        return size;
    }
    std::uint8_t Parity(std::uint8_t r) override {
        Note('P', r);
        if (r >= 1 && r <= 3) parity = r;
        return parity;
    }
    std::uint8_t Stopsize(std::uint8_t r) override {
        Note('S', r);
        if (r == 1 || r == 2) stop = r;
        return stop;
    }
    void Purge(bool received, bool transmitted) override { Note('X', (received ? 1u : 0u) | (transmitted ? 2u : 0u)); }

    std::string calls;

private:
    void Note(char what, std::uint32_t value) { calls += what + std::to_string(value) + ' '; }
    std::uint32_t baud = 9600;
    std::uint8_t size = 8, parity = 1, stop = 1;
};

struct Outcome {
    Bytes line, client;
    std::string calls;
    Session::Mode mode;
    bool suspended;
    std::uint64_t tooLong;
};

// Checks that the replies are a sequence of telnet commands only: option
// negotiations and COM-PORT-OPTION server answers with IAC doubled inside.
void CheckReplies(const Bytes& r) {
    std::size_t i = 0;
    while (i < r.size()) {
        Check(r[i] == Iac && i + 1 < r.size(), "a reply starts with IAC");
        const std::uint8_t verb = r[i + 1];
        if (verb == Will || verb == Wont || verb == Do || verb == Dont) {
            Check(i + 2 < r.size(), "a negotiation names its option");
            i += 3;
            continue;
        }
        Check(verb == Sb, "a reply is a negotiation or a subnegotiation");
        Check(i + 3 < r.size() && r[i + 2] == OptComPort, "a subnegotiation answers COM-PORT-OPTION");
        Check(r[i + 3] >= ServerOffset && r[i + 3] <= ServerOffset + PurgeData, "an answer is a server command");
        std::size_t j = i + 4;
        for (;;) {
            Check(j + 1 < r.size(), "a subnegotiation ends with IAC SE");
            if (r[j] != Iac) {
                ++j;
                continue;
            }
            if (r[j + 1] == Iac) {
                j += 2;
                continue;
            }
            Check(r[j + 1] == Se, "IAC inside a value is doubled");
            break;
        }
        i = j + 2;
    }
}

Outcome Run(const std::uint8_t* data, std::size_t size, const std::uint8_t* cuts, std::size_t cutCount) {
    RecordingPort port;
    Session s(port);
    Outcome o;
    std::size_t at = 0, k = 0;
    while (at < size) {
        std::size_t n = size - at;
        if (cutCount > 0) n = std::min<std::size_t>(n, 1 + cuts[k++ % cutCount] % 16);
        s.FromClient(data + at, n, o.line, o.client);
        at += n;
        Check(s.SubnegotiationHeld() <= MaxSubnegotiation, "a subnegotiation is held up to the cap only");
        Check(o.client.size() <= MaxReplyPerByte * at + 6, "replies stay within their bound");
    }
    o.calls = port.calls;
    o.mode = s.CurrentMode();
    o.suspended = s.Suspended();
    o.tooLong = s.SubnegotiationsTooLong();
    // Line data back to the client: escaped in telnet mode only.
    Bytes escaped;
    s.ToClient(o.line.data(), o.line.size(), escaped);
    std::size_t iacs = 0;
    for (const std::uint8_t b : o.line) iacs += b == Iac;
    Check(escaped.size() == o.line.size() + (o.mode == Session::Mode::Telnet ? iacs : 0), "IAC doubled to the client");
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cutCount = 1 + data[0] % 8;
    const std::size_t repeat = 1 + (data[0] >> 3) % 32;
    Bytes input;
    for (std::size_t i = 0; i < repeat; ++i) input.insert(input.end(), data + 1, data + size);
    const std::uint8_t* stream = input.data();
    const std::size_t length = input.size();
    const Outcome whole = Run(stream, length, nullptr, 0);
    const Outcome cut = Run(stream, length, data + 1, std::min(cutCount, size - 1));
    static constexpr std::uint8_t OneByte = 0;
    const Outcome bytewise = Run(stream, length, &OneByte, 1);
    Check(whole.line == cut.line, "the same line data however the input is cut");
    Check(whole.client == cut.client, "the same replies however the input is cut");
    Check(whole.calls == cut.calls, "the same port calls however the input is cut");
    Check(whole.mode == cut.mode && whole.suspended == cut.suspended && whole.tooLong == cut.tooLong,
          "the same state however the input is cut");
    Check(bytewise.line == whole.line && bytewise.client == whole.client && bytewise.calls == whole.calls,
          "the same result fed a byte at a time");
    if (whole.mode == Session::Mode::Telnet) {
        // The opening offer, then commands only.
        CheckReplies(whole.client);
    } else {
        Check(whole.client.empty(), "a raw stream gets no replies");
        Check(whole.line == Bytes(stream, stream + length), "a raw stream goes to the line unchanged");
    }
    return 0;
}
