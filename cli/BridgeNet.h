#pragma once
// The network port of `usart bridge` as an object stepped one round at a
// time (RunNetBridge steps it until a stop is asked; tests step it
// themselves on the loopback address).
//
// One client at a time. Its life: Connected (its bytes go to the line, the
// board's to it); after it shuts down its sending side, Closing (it still
// gets what the board returns until the board has been quiet a moment);
// then the Cut: what it sent goes out, what the board still holds is
// drained and dropped, and only then is the next client taken, so each
// client's stream starts clean. Connections that arrive meanwhile wait in
// the listener's queue; one that arrives while a client is Connected gets a
// one-line reason and is closed.
//
// Memory is bounded whatever a client sends: its bytes are not read while
// MaxToLine wait for the line or SendQueue wait for the socket (replies
// included), the RFC 2217 session keeps at most MaxSubnegotiation bytes,
// and everything a client had is released when it goes.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "cli/NetAddress.h"
#include "cli/Rfc2217.h"
#include "cli/UsartRelay.h"

namespace cli {

struct NetBridgeTimes {
    // A client that has sent nothing this long after connecting is taken as
    // a raw byte stream (an RFC 2217 client negotiates at once).
    std::chrono::milliseconds rawAfter{300};
    // A client that shut down its sending side is closed once the board has
    // been quiet this long after the client's last byte went out...
    std::chrono::milliseconds quiet{200};
    // ...or at the latest this long after it (a line that never goes quiet).
    std::chrono::milliseconds closeLimit{3000};
    // A client with no traffic either way this long is ended; zero: never.
    std::chrono::milliseconds idle{0};
};

class NetBridge {
public:
    // Escaped bytes waiting for the client's socket; beyond this the
    // client's bytes are not read and the board's stay with the relay.
    static constexpr std::size_t SendQueue = 64 * 1024;
    // Refused connections kept open for their reason to be read.
    static constexpr std::size_t MaxRefused = 8;

    enum class Phase { NoClient, Connected, Closing, Cutting };

    NetBridge(UsartRelay& relay, std::ostream& err, NetBridgeTimes times = {});
    ~NetBridge();
    NetBridge(const NetBridge&) = delete;
    NetBridge& operator=(const NetBridge&) = delete;

    // Binds and listens on `at`: empty, or why it cannot.
    std::string Listen(const ListenAddress& at);
    // The address bound, "127.0.0.1:2217" or "[::1]:2217".
    const std::string& Where() const;
    // One round: waits for the sockets (not at all while anything moves,
    // a few milliseconds at most when nothing does: the board has no
    // descriptor to wait on), then moves what there is to move.
    void Step();

    Phase CurrentPhase() const;
    // Bytes waiting for the client's socket, and the memory kept for them.
    std::size_t QueuedForClient() const;
    std::size_t QueueCapacity() const;
    // The current client's session, or nullptr.
    const rfc2217::Session* ClientSession() const;
    std::uint64_t BytesFromClients() const;
    std::uint64_t ClientsRefused() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cli
