// The RFC 2217 session as bytes in, bytes out: option negotiation, the
// COM-PORT-OPTION commands with their answers, IAC escaping both ways, and
// the raw stream of a client that does not negotiate.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/Rfc2217.h"

namespace {

using namespace cli::rfc2217;
using Bytes = std::vector<std::uint8_t>;

// A port that takes speeds up to 750000 and 5 to 8 data bits, no mark or
// space parity and no 1.5 stop bits, and notes what it was asked.
class FakePort : public ComPort {
public:
    std::uint32_t Baudrate(std::uint32_t r) override {
        if (r != 0 && r <= 750000) baud = r;
        return baud;
    }
    std::uint8_t Datasize(std::uint8_t r) override {
        if (r >= 5 && r <= 8) size = r;
        return size;
    }
    std::uint8_t Parity(std::uint8_t r) override {
        if (r >= 1 && r <= 3) parity = r;
        return parity;
    }
    std::uint8_t Stopsize(std::uint8_t r) override {
        if (r == 1 || r == 2) stop = r;
        return stop;
    }
    void Purge(bool received, bool transmitted) override {
        purged += std::string(received ? "R" : "") + (transmitted ? "T" : "");
    }

    std::uint32_t baud = 9600;
    std::uint8_t size = 8, parity = 1, stop = 1;
    std::string purged;
};

Bytes Sub(std::uint8_t command, Bytes value) {
    Bytes b = {Iac, Sb, OptComPort, command};
    b.insert(b.end(), value.begin(), value.end());
    b.push_back(Iac);
    b.push_back(Se);
    return b;
}

struct Exchange {
    Bytes line, client;
};

Exchange Feed(Session& s, const Bytes& in) {
    Exchange e;
    s.FromClient(in.data(), in.size(), e.line, e.client);
    return e;
}

// The opening any telnet client makes, answered once.
Session Negotiated(FakePort& port) {
    Session s(port);
    Feed(s, {Iac, Will, OptComPort, Iac, Do, OptComPort});
    return s;
}

TEST(Rfc2217, NegotiationAgreesToBinarySgaAndComPortAndRefusesTheRest) {
    FakePort port;
    Session s(port);
    const Exchange e = Feed(s, {Iac, Do, OptEcho, Iac, Will, OptSga, Iac, Do, OptSga, Iac, Will, OptComPort, Iac, Do,
                                OptComPort, Iac, Will, 24 /* terminal type */});
    EXPECT_EQ(s.CurrentMode(), Session::Mode::Telnet);
    EXPECT_EQ(e.client, (Bytes{Iac, Will, OptBinary,  Iac, Do,   OptBinary,  // offered at the first command
                               Iac, Wont, OptEcho,    Iac, Do,   OptSga,     Iac, Will, OptSga,
                               Iac, Do,   OptComPort, Iac, Will, OptComPort, Iac, Dont, 24}));
    EXPECT_TRUE(e.line.empty());
    // The client agreeing to what was offered is not answered again (no loop).
    EXPECT_TRUE(Feed(s, {Iac, Do, OptBinary, Iac, Will, OptBinary, Iac, Will, OptComPort}).client.empty());
    // Withdrawn once, acknowledged once.
    EXPECT_EQ(Feed(s, {Iac, Dont, OptSga, Iac, Dont, OptSga}).client, (Bytes{Iac, Wont, OptSga}));
}

TEST(Rfc2217, ComPortCommandsAreAnsweredWithTheValueInForce) {
    struct Case {
        const char* what;
        Bytes request;
        Bytes answer;
    };
    const std::vector<Case> cases = {
        {"set 57600", Sub(SetBaudrate, {0, 0, 0xE1, 0}), Sub(SetBaudrate + 100, {0, 0, 0xE1, 0})},
        {"ask the speed", Sub(SetBaudrate, {0, 0, 0, 0}), Sub(SetBaudrate + 100, {0, 0, 0xE1, 0})},
        {"a speed refused keeps the old", Sub(SetBaudrate, {0, 0x0F, 0x42, 0x40}),
         Sub(SetBaudrate + 100, {0, 0, 0xE1, 0})},
        // 0x0000FFFF baud: the 0xFF bytes go doubled both ways.
        {"IAC in a value", Sub(SetBaudrate, {0, 0, Iac, Iac, Iac, Iac}),
         Sub(SetBaudrate + 100, {0, 0, Iac, Iac, Iac, Iac})},
        {"7 data bits", Sub(SetDatasize, {7}), Sub(SetDatasize + 100, {7})},
        {"9 data bits refused", Sub(SetDatasize, {9}), Sub(SetDatasize + 100, {7})},
        {"even parity", Sub(SetParity, {ParityEven}), Sub(SetParity + 100, {ParityEven})},
        {"mark parity refused", Sub(SetParity, {ParityMark}), Sub(SetParity + 100, {ParityEven})},
        {"2 stop bits", Sub(SetStopsize, {Stop2}), Sub(SetStopsize + 100, {Stop2})},
        {"1.5 stop bits refused", Sub(SetStopsize, {Stop15}), Sub(SetStopsize + 100, {Stop2})},
        {"DTR off", Sub(SetControl, {9}), Sub(SetControl + 100, {9})},
        {"ask DTR", Sub(SetControl, {7}), Sub(SetControl + 100, {9})},
        {"hardware flow control: none here", Sub(SetControl, {3}), Sub(SetControl + 100, {1})},
        {"break: never on", Sub(SetControl, {5}), Sub(SetControl + 100, {6})},
        {"line state", Sub(NotifyLinestate, {}), Sub(NotifyLinestate + 100, {0})},
        {"modem state: a ready line", Sub(NotifyModemstate, {}), Sub(NotifyModemstate + 100, {0xB0})},
        {"modem state mask", Sub(SetModemstateMask, {0x10}), Sub(SetModemstateMask + 100, {0x10})},
        {"masked modem state", Sub(NotifyModemstate, {}), Sub(NotifyModemstate + 100, {0x10})},
        {"purge both", Sub(PurgeData, {3}), Sub(PurgeData + 100, {3})},
        {"signature", Sub(Signature, {}),
         Sub(Signature + 100, {'v', 'e', 'l', 'q', 'u', 'o', 'r', '-', 'c', 'l', 'i'})},
        {"another option's subnegotiation", Bytes{Iac, Sb, 24, 1, Iac, Se}, {}},
    };
    FakePort port;
    Session s = Negotiated(port);
    for (const Case& c : cases) {
        const Exchange e = Feed(s, c.request);
        EXPECT_EQ(e.client, c.answer) << c.what;
        EXPECT_TRUE(e.line.empty()) << c.what;
    }
    EXPECT_EQ(port.baud, 0xFFFFu);
    EXPECT_EQ(port.purged, "RT");
}

TEST(Rfc2217, DataIsUnescapedFromTheClientAndEscapedToIt) {
    FakePort port;
    Session s = Negotiated(port);
    // Data around a command and split inside an escape and a subnegotiation.
    Exchange e = Feed(s, {'a', Iac});
    e = Feed(s, {Iac, 'b', Iac, 241 /* NOP */, 'c', Iac, Sb, OptComPort, SetDatasize});
    EXPECT_EQ(e.line, (Bytes{Iac, 'b', 'c'}));
    e = Feed(s, {6, Iac, Se, 'd'});
    EXPECT_EQ(e.line, (Bytes{'d'}));
    EXPECT_EQ(e.client, Sub(SetDatasize + 100, {6}));

    Bytes out;
    s.ToClient(Bytes{1, Iac, 2}.data(), 3, out);
    EXPECT_EQ(out, (Bytes{1, Iac, Iac, 2}));

    Feed(s, Sub(FlowcontrolSuspend, {}));
    EXPECT_TRUE(s.Suspended());
    Feed(s, Sub(FlowcontrolResume, {}));
    EXPECT_FALSE(s.Suspended());
}

TEST(Rfc2217, ASubnegotiationPastTheCapIsReadToItsEndAndIgnored) {
    FakePort port;
    Session s = Negotiated(port);
    // A mask request whose value runs on (the mask is its first byte): the
    // cap is counted in unescaped bytes, so doubled IACs count once.
    struct Case {
        const char* what;
        std::uint8_t filler;
        std::size_t valueBytes;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"at the cap", 'x', MaxSubnegotiation - 2, true},
        {"one past it", 'x', MaxSubnegotiation - 1, false},
        {"doubled IACs past it", Iac, MaxSubnegotiation, false},
        {"a megabyte", 'x', 1u << 20, false},
    };
    std::uint64_t ignored = 0;
    for (const Case& c : cases) {
        Bytes request = {Iac, Sb, OptComPort, SetLinestateMask};
        for (std::size_t i = 0; i < c.valueBytes; ++i) {
            request.push_back(c.filler);
            if (c.filler == Iac) request.push_back(Iac);
        }
        // Fed in pieces, with the held bytes looked at after each.
        Exchange e;
        std::size_t mostHeld = 0;
        for (std::size_t at = 0; at < request.size(); at += 1000) {
            const std::size_t n = std::min<std::size_t>(1000, request.size() - at);
            s.FromClient(request.data() + at, n, e.line, e.client);
            mostHeld = std::max(mostHeld, s.SubnegotiationHeld());
        }
        EXPECT_LE(mostHeld, MaxSubnegotiation) << c.what;
        e = Feed(s, {Iac, Se, 'z'});
        EXPECT_EQ(e.line, Bytes{'z'}) << c.what;  // back to data
        EXPECT_EQ(s.SubnegotiationHeld(), 0u) << c.what;
        // Answered with the mask, or, over-long, not at all.
        EXPECT_EQ(!e.client.empty(), c.answered) << c.what;
        if (!c.answered) ++ignored;
        EXPECT_EQ(s.SubnegotiationsTooLong(), ignored) << c.what;
    }
    // The session still answers.
    EXPECT_EQ(Feed(s, Sub(SetDatasize, {7})).client, Sub(SetDatasize + 100, {7}));
}

TEST(Rfc2217, AClientThatDoesNotNegotiateGetsRawBytes) {
    FakePort port;
    Session plain(port);
    Exchange e = Feed(plain, {'x', Iac, Sb, OptComPort, SetBaudrate, 0, 0, 0, 1, Iac, Se});
    EXPECT_EQ(plain.CurrentMode(), Session::Mode::Raw);
    EXPECT_EQ(e.line, (Bytes{'x', Iac, Sb, OptComPort, SetBaudrate, 0, 0, 0, 1, Iac, Se}));
    EXPECT_TRUE(e.client.empty());
    EXPECT_EQ(port.baud, 9600u);

    Session silent(port);
    silent.DecideRaw();
    Bytes out;
    silent.ToClient(Bytes{Iac}.data(), 1, out);
    EXPECT_EQ(out, Bytes{Iac});
    // Decided: a later IAC is data.
    EXPECT_EQ(Feed(silent, {Iac, Do, OptComPort}).line, (Bytes{Iac, Do, OptComPort}));
}

}  // namespace
