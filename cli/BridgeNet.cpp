// The socket loop of `usart bridge --listen`. Written against the calls
// POSIX sockets and Winsock share (getaddrinfo, socket, bind, listen,
// accept, recv, send, shutdown, poll/WSAPoll); the differences sit in the
// few lines at the top.

#include "cli/BridgeNet.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using Socket = SOCKET;
constexpr Socket NoSocket = INVALID_SOCKET;
inline int CloseSocket(Socket s) { return ::closesocket(s); }
inline int PollSockets(WSAPOLLFD* p, unsigned long n, int ms) { return ::WSAPoll(p, n, ms); }
using PollFd = WSAPOLLFD;
inline bool WouldBlock() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }
inline void NonBlocking(Socket s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}
inline void ShutdownSending(Socket s) { ::shutdown(s, SD_SEND); }
inline std::string SocketError() { return "error " + std::to_string(::WSAGetLastError()); }
constexpr int SendFlags = 0;
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
using Socket = int;
constexpr Socket NoSocket = -1;
inline int CloseSocket(Socket s) { return ::close(s); }
inline int PollSockets(pollfd* p, unsigned long n, int ms) { return ::poll(p, n, ms); }
using PollFd = pollfd;
inline bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
inline void NonBlocking(Socket s) { ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK); }
inline void ShutdownSending(Socket s) { ::shutdown(s, SHUT_WR); }
inline std::string SocketError() { return std::strerror(errno); }
constexpr int SendFlags = MSG_NOSIGNAL;
#endif

#include <algorithm>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "cli/Bridge.h"
#include "cli/Commands.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// How long a round waits for the sockets when nothing moved: not at all
// after a round that moved something, a millisecond while anything moved
// lately, then IdleWaitMs. The board is read once a round, so an idle
// bridge reads it every IdleWaitMs and costs well below 1 % of a processor;
// the first byte after a quiet spell waits at most that long on the board.
constexpr int IdleWaitMs = 20;
constexpr auto LatelyBusy = std::chrono::seconds(1);
// How long a refused connection is kept for its reason to be read.
constexpr auto RefusedLinger = std::chrono::seconds(1);
// What a second client reads before its connection closes.
constexpr char RefusalLine[] = "velquor-cli: the board's USART is in use by another client; one at a time\r\n";

std::string PeerText(const sockaddr_storage& a, socklen_t length) {
    char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
    ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), length, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV);
    return AddressText(host, port);
}

struct SocketGuard {
    Socket s = NoSocket;
    SocketGuard() = default;
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;
    ~SocketGuard() { Close(); }
    void Close() {
        if (s != NoSocket) CloseSocket(s);
        s = NoSocket;
    }
};

}  // namespace

struct NetBridge::Impl {
    Impl(UsartRelay& r, std::ostream& e, NetBridgeTimes t) : relay(r), err(e), times(t) {
#ifdef _WIN32
        WSADATA wsa;
        ::WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
    }
    ~Impl() {
        for (const Refused& r : refused) CloseSocket(r.s);
        client.Close();
        listener.Close();
#ifdef _WIN32
        ::WSACleanup();
#endif
    }

    struct Refused {
        Socket s;
        Clock::time_point until;
    };

    std::string Listen(const ListenAddress& at);
    void Step();
    void Wait();
    void Accept(Clock::time_point now);
    void Refuse(Socket s, const std::string& peer, Clock::time_point now);
    void ServeRefused(Clock::time_point now);
    // Reads what the client sent; false when there was nothing to read.
    bool ReadClient(Clock::time_point now);
    bool WriteClient(Clock::time_point now);
    void MoveHeldToClient();
    void CheckClosing(Clock::time_point now);
    void EndClient(const std::string& why, bool lost);

    UsartRelay& relay;
    std::ostream& err;
    NetBridgeTimes times;

    SocketGuard listener;
    std::string where;
    std::vector<Refused> refused;

    Phase phase = Phase::NoClient;
    SocketGuard client;
    std::string peer;
    std::optional<rfc2217::Session> session;
    std::vector<std::uint8_t> toLine, toClient;
    // What the last wait said of the sockets (both true when it did not wait).
    bool listenerReady = true, clientReady = true;
    Clock::time_point connectedAt, lastTraffic, lastBoardByte, lineBusyAt, lastMoved;
    bool moved = true;  // the last round moved something

    std::uint64_t bytesFromClients = 0, clientsRefused = 0;
};

std::string NetBridge::Impl::Listen(const ListenAddress& at) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(at.port);
    if (const int rc = ::getaddrinfo(at.host.c_str(), port.c_str(), &hints, &found); rc != 0)
        return "cannot listen on '" + at.host + "': " + ::gai_strerror(rc);
    std::string why;
    for (addrinfo* a = found; a != nullptr && listener.s == NoSocket; a = a->ai_next) {
        listener.s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (listener.s == NoSocket) continue;
        int on = 1;
        ::setsockopt(listener.s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
        // A client reconnecting at once waits here while the cut after the
        // last one is made.
        if (::bind(listener.s, a->ai_addr, static_cast<socklen_t>(a->ai_addrlen)) != 0 ||
            ::listen(listener.s, 16) != 0) {
            why = SocketError();
            listener.Close();
        }
    }
    ::freeaddrinfo(found);
    if (listener.s == NoSocket) return "cannot listen on " + AddressText(at.host, port) + ": " + why;
    NonBlocking(listener.s);
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(listener.s, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    where = PeerText(bound, boundLength);
    return {};
}

void NetBridge::Impl::Wait() {
    const Clock::time_point now = Clock::now();
    int ms = IdleWaitMs;
    if (moved) ms = 0;
    else if (phase == Phase::Closing || phase == Phase::Cutting || now - lastMoved < LatelyBusy) ms = 1;
    listenerReady = clientReady = true;
    if (ms == 0) return;

    PollFd p[2 + MaxRefused] = {};
    unsigned long n = 0;
    int listenerAt = -1, clientAt = -1;
    if (listener.s != NoSocket && (phase == Phase::NoClient || phase == Phase::Connected)) {
        listenerAt = static_cast<int>(n);
        p[n].fd = listener.s;
        p[n++].events = POLLIN;
    }
    if (client.s != NoSocket) {
        const bool reading = phase == Phase::Connected && relay.RoomForLine() && toClient.size() < SendQueue;
        const short events = static_cast<short>((reading ? POLLIN : 0) | (toClient.empty() ? 0 : POLLOUT));
        // A half-closed client would report its end on every poll: it is
        // only waited on for room to write.
        if (events & POLLIN) clientAt = static_cast<int>(n);
        if (events != 0) {
            p[n].fd = client.s;
            p[n++].events = events;
        }
    }
    for (const Refused& r : refused) {
        p[n].fd = r.s;
        p[n++].events = POLLIN;
    }
    if (n == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // An interrupt ends the wait early (the caller looks at the stop
    // request); the sockets are then all looked at.
    if (PollSockets(p, n, ms) < 0) return;
    // A socket the wait found nothing on is not read this round.
    if (listenerAt >= 0) listenerReady = (p[listenerAt].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    if (clientAt >= 0) clientReady = (p[clientAt].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

void NetBridge::Impl::Step() {
    Wait();
    Clock::time_point now = Clock::now();
    bool any = false;
    // The client's end is seen before the listener is looked at: a client
    // that closes and connects again at once is not refused by its own
    // earlier connection.
    if (phase == Phase::Connected && clientReady) any = ReadClient(now) || any;
    if ((phase == Phase::NoClient || phase == Phase::Connected) && listenerReady) Accept(now);
    if (session && session->CurrentMode() == rfc2217::Session::Mode::Undecided && now - connectedAt >= times.rawAfter)
        session->DecideRaw();

    if (phase == Phase::Cutting) {
        any = true;
        if (relay.Cut()) {
            phase = Phase::NoClient;
            relay.ReportDrops();
        }
    } else {
        // Bytes are held for a client once it is there, and sent once it is
        // known how.
        const std::size_t lineBefore = relay.ToLine();
        const std::size_t movedNow = relay.Pump(phase == Phase::Connected || phase == Phase::Closing);
        const std::size_t taken = movedNow - (lineBefore - relay.ToLine());
        now = Clock::now();
        if (taken > 0) lastBoardByte = now;
        if (relay.ToLine() > 0 || lineBefore > 0) lineBusyAt = now;
        any = movedNow > 0 || any;
    }
    MoveHeldToClient();
    if (client.s != NoSocket && !toClient.empty()) any = WriteClient(now) || any;

    if (phase == Phase::Closing) CheckClosing(now);
    if (phase == Phase::Connected && times.idle.count() > 0 && now - lastTraffic >= times.idle)
        EndClient("ended: no traffic for " + std::to_string(times.idle.count()) + " ms (--idle-timeout)", false);
    ServeRefused(now);

    moved = any;
    if (any) lastMoved = now;
}

void NetBridge::Impl::Accept(Clock::time_point now) {
    for (;;) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const Socket s = ::accept(listener.s, reinterpret_cast<sockaddr*>(&from), &length);
        if (s == NoSocket) return;
        const std::string who = PeerText(from, length);
        if (phase == Phase::Connected) {
            // Whatever the client still sent (its end included) is read
            // before it is taken to hold the slot.
            while (phase == Phase::Connected && ReadClient(now)) {
            }
        }
        if (phase != Phase::NoClient) {
            Refuse(s, who, now);
            continue;
        }
        client.s = s;
        peer = who;
        NonBlocking(s);
        int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        // A client whose host vanished is found out by the system in time.
        ::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
        session.emplace(relay);
        phase = Phase::Connected;
        connectedAt = lastTraffic = now;
        relay.ReportDrops();
        err << "velquor-cli: client " << peer << " connected\n";
        err.flush();
    }
}

void NetBridge::Impl::Refuse(Socket s, const std::string& who, Clock::time_point now) {
    ++clientsRefused;
    err << "velquor-cli: refused " << who << ": a client is connected\n";
    err.flush();
    NonBlocking(s);
    // A fresh socket's buffer takes the line whole.
    ::send(s, RefusalLine, static_cast<int>(sizeof RefusalLine - 1), SendFlags);
    ShutdownSending(s);
    // Closed at once, a socket with the client's unread bytes (an RFC 2217
    // client negotiates at once) would be reset and the line lost: it is
    // read until the client closes, for a second at most.
    if (refused.size() >= MaxRefused) {
        CloseSocket(refused.front().s);
        refused.erase(refused.begin());
    }
    refused.push_back({s, now + RefusedLinger});
}

void NetBridge::Impl::ServeRefused(Clock::time_point now) {
    char buf[1024];
    for (auto r = refused.begin(); r != refused.end();) {
        bool done = now >= r->until;
        for (int i = 0; i < 16 && !done; ++i) {
            const auto n = ::recv(r->s, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && !WouldBlock())) done = true;
            if (n <= 0) break;
        }
        if (done) {
            CloseSocket(r->s);
            r = refused.erase(r);
        } else {
            ++r;
        }
    }
}

bool NetBridge::Impl::ReadClient(Clock::time_point now) {
    // Back-pressure: a client whose bytes cannot go out on the line, or
    // whose replies cannot be sent, is not read until there is room.
    if (!relay.RoomForLine() || toClient.size() >= SendQueue) return false;
    std::uint8_t buf[4096];
    const auto n = ::recv(client.s, reinterpret_cast<char*>(buf), sizeof buf, 0);
    if (n == 0) {
        phase = Phase::Closing;
        lineBusyAt = now;
        err << "velquor-cli: client " << peer << " finished sending; it gets what the board returns until the line "
            << "is quiet\n";
        err.flush();
        return true;
    }
    if (n < 0) {
        if (!WouldBlock()) EndClient("lost (" + SocketError() + ")", true);
        return false;
    }
    bytesFromClients += static_cast<std::uint64_t>(n);
    lastTraffic = now;
    toLine.clear();
    session->FromClient(buf, static_cast<std::size_t>(n), toLine, toClient);
    relay.Queue(toLine.data(), toLine.size());
    return true;
}

void NetBridge::Impl::MoveHeldToClient() {
    if (!session || session->CurrentMode() == rfc2217::Session::Mode::Undecided || session->Suspended()) return;
    while (relay.Held() > 0 && toClient.size() < SendQueue) {
        const std::vector<std::uint8_t> chunk = relay.Peek(4096);
        session->ToClient(chunk.data(), chunk.size(), toClient);
        relay.Consume(chunk.size());
    }
}

bool NetBridge::Impl::WriteClient(Clock::time_point now) {
    const auto w =
        ::send(client.s, reinterpret_cast<const char*>(toClient.data()), static_cast<int>(toClient.size()), SendFlags);
    if (w > 0) {
        toClient.erase(toClient.begin(), toClient.begin() + w);
        lastTraffic = now;
        return true;
    }
    if (w < 0 && !WouldBlock()) EndClient("lost (" + SocketError() + ")", true);
    return false;
}

void NetBridge::Impl::CheckClosing(Clock::time_point now) {
    if (relay.ToLine() > 0) return;
    const bool allSent = relay.Held() == 0 && toClient.empty();
    if (allSent && now - lastBoardByte >= times.quiet && now - lineBusyAt >= times.quiet)
        EndClient("disconnected", false);
    else if (now - lineBusyAt >= times.closeLimit) EndClient("disconnected (the line did not go quiet)", false);
}

void NetBridge::Impl::EndClient(const std::string& why, bool lost) {
    if (!lost && client.s != NoSocket) ShutdownSending(client.s);
    client.Close();
    session.reset();
    // Its buffers go with it: the next client starts with none.
    std::vector<std::uint8_t>().swap(toClient);
    std::vector<std::uint8_t>().swap(toLine);
    // A lost client's bytes that have not gone out are dropped; those of a
    // client that ended in order still go (the cut sends them).
    if (lost) relay.DropUnsent();
    relay.ClientGone();
    err << "velquor-cli: client " << peer << ' ' << why << '\n';
    err.flush();
    phase = Phase::Cutting;
}

NetBridge::NetBridge(UsartRelay& relay, std::ostream& err, NetBridgeTimes times)
    : impl_(std::make_unique<Impl>(relay, err, times)) {}
NetBridge::~NetBridge() = default;
std::string NetBridge::Listen(const ListenAddress& at) { return impl_->Listen(at); }
const std::string& NetBridge::Where() const { return impl_->where; }
void NetBridge::Step() { impl_->Step(); }
NetBridge::Phase NetBridge::CurrentPhase() const { return impl_->phase; }
std::size_t NetBridge::QueuedForClient() const { return impl_->toClient.size(); }
std::size_t NetBridge::QueueCapacity() const { return impl_->toClient.capacity(); }
const rfc2217::Session* NetBridge::ClientSession() const { return impl_->session ? &*impl_->session : nullptr; }
std::uint64_t NetBridge::BytesFromClients() const { return impl_->bytesFromClients; }
std::uint64_t NetBridge::ClientsRefused() const { return impl_->clientsRefused; }

int RunNetBridge(UsartRelay& relay, const ListenAddress& at, std::chrono::milliseconds idle, std::ostream& out,
                 std::ostream& err) {
    NetBridgeTimes times;
    times.idle = idle;
    NetBridge bridge(relay, err, times);
    if (const std::string why = bridge.Listen(at); !why.empty()) {
        err << "velquor-cli: " << why << '\n';
        return ExitUsage;
    }
    out << bridge.Where() << '\n';
    out.flush();
    err << "velquor-cli: serving the board's USART at " << LineSettingsText(relay.Current()) << " on " << bridge.Where()
        << " (RFC 2217 or raw TCP, one client at a time); Ctrl+C ends\n";
    err.flush();
    while (!StopRequested()) bridge.Step();
    relay.ReportDrops();
    err << "velquor-cli: bridge closed\n";
    return ExitDone;
}

}  // namespace cli
