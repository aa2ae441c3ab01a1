// The socket loop of `usart bridge --listen`. Written against the calls
// POSIX sockets and Winsock share (getaddrinfo, socket, bind, listen,
// accept, recv, send, poll/WSAPoll); the differences sit in the few lines
// at the top.

#include "cli/Bridge.h"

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
using Socket = int;
constexpr Socket NoSocket = -1;
inline int CloseSocket(Socket s) { return ::close(s); }
inline int PollSockets(pollfd* p, unsigned long n, int ms) { return ::poll(p, n, ms); }
using PollFd = pollfd;
inline bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }
inline void NonBlocking(Socket s) { ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK); }
constexpr int SendFlags = MSG_NOSIGNAL;
#endif

#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>

#include "cli/Commands.h"
#include "cli/Rfc2217.h"

namespace cli {

namespace {

// A client that has sent nothing this long after connecting is taken as
// a raw byte stream (an RFC 2217 client negotiates at once).
constexpr auto RawAfter = std::chrono::milliseconds(300);
// Escaped bytes waiting for the socket; beyond this the relay holds them.
constexpr std::size_t SendQueue = 64 * 1024;

std::string PeerText(const sockaddr_storage& a) {
    char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
    ::getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV);
    return std::string(host) + ":" + port;
}

struct SocketGuard {
    Socket s = NoSocket;
    ~SocketGuard() { Close(); }
    void Close() {
        if (s != NoSocket) CloseSocket(s);
        s = NoSocket;
    }
};

}  // namespace

int RunNetBridge(UsartRelay& relay, const ListenAddress& at, std::ostream& out, std::ostream& err) {
#ifdef _WIN32
    WSADATA wsa;
    ::WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(at.port);
    if (const int rc = ::getaddrinfo(at.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        err << "velquor-cli: cannot listen on '" << at.host << "': " << ::gai_strerror(rc) << '\n';
        return ExitUsage;
    }
    SocketGuard listener;
    std::string why;
    for (addrinfo* a = found; a != nullptr && listener.s == NoSocket; a = a->ai_next) {
        listener.s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (listener.s == NoSocket) continue;
        int on = 1;
        ::setsockopt(listener.s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
        if (::bind(listener.s, a->ai_addr, static_cast<socklen_t>(a->ai_addrlen)) != 0 ||
            ::listen(listener.s, 4) != 0) {
            why = std::strerror(errno);
            listener.Close();
        }
    }
    ::freeaddrinfo(found);
    if (listener.s == NoSocket) {
        err << "velquor-cli: cannot listen on " << at.host << ':' << at.port << ": " << why << '\n';
        return ExitUsage;
    }
    NonBlocking(listener.s);
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(listener.s, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    const std::string where = PeerText(bound);
    out << where << '\n';
    out.flush();
    err << "velquor-cli: serving the board's USART at " << LineSettingsText(relay.Current()) << " on " << where
        << " (RFC 2217 or raw TCP, one client at a time); Ctrl+C ends\n";
    err.flush();

    SocketGuard client;
    std::optional<rfc2217::Session> session;
    std::chrono::steady_clock::time_point connectedAt;
    std::vector<std::uint8_t> toLine, toClient;
    std::uint8_t buf[4096];

    const auto dropClient = [&](const char* why) {
        client.Close();
        session.reset();
        toClient.clear();
        relay.ClientGone();
        err << "velquor-cli: client " << why << '\n';
        err.flush();
    };

    while (!StopRequested()) {
        PollFd p[2] = {};
        p[0].fd = listener.s;
        p[0].events = POLLIN;
        p[1].fd = client.s;
        p[1].events = static_cast<short>(POLLIN | (toClient.empty() ? 0 : POLLOUT));
        PollSockets(p, client.s == NoSocket ? 1 : 2, 0);
        bool busy = false;

        if (p[0].revents & POLLIN) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            const Socket s = ::accept(listener.s, reinterpret_cast<sockaddr*>(&peer), &length);
            if (s != NoSocket) {
                busy = true;
                if (client.s != NoSocket) {
                    err << "velquor-cli: refused " << PeerText(peer) << ": a client is connected\n";
                    CloseSocket(s);
                } else {
                    client.s = s;
                    NonBlocking(s);
                    int on = 1;
                    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
                    session.emplace(relay);
                    connectedAt = std::chrono::steady_clock::now();
                    relay.ReportDrops();
                    err << "velquor-cli: client " << PeerText(peer) << " connected\n";
                }
                err.flush();
            }
        }

        if (client.s != NoSocket && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const auto n = ::recv(client.s, reinterpret_cast<char*>(buf), sizeof buf, 0);
            if (n == 0 || (n < 0 && !WouldBlock())) {
                dropClient("disconnected");
            } else if (n > 0) {
                busy = true;
                toLine.clear();
                session->FromClient(buf, static_cast<std::size_t>(n), toLine, toClient);
                relay.Send(toLine.data(), toLine.size());
            }
        }
        if (session && session->CurrentMode() == rfc2217::Session::Mode::Undecided &&
            std::chrono::steady_clock::now() - connectedAt >= RawAfter)
            session->DecideRaw();

        // Bytes are held for a client once it is known how to send them.
        const bool receiving = session.has_value();
        if (relay.Poll(receiving) > 0) busy = true;
        if (session && session->CurrentMode() != rfc2217::Session::Mode::Undecided && !session->Suspended()) {
            while (relay.Held() > 0 && toClient.size() < SendQueue) {
                const std::vector<std::uint8_t> chunk = relay.Peek(4096);
                session->ToClient(chunk.data(), chunk.size(), toClient);
                relay.Consume(chunk.size());
            }
        }
        if (client.s != NoSocket && !toClient.empty()) {
            const auto w = ::send(client.s, reinterpret_cast<const char*>(toClient.data()),
                                  static_cast<int>(toClient.size()), SendFlags);
            if (w > 0) {
                toClient.erase(toClient.begin(), toClient.begin() + w);
                busy = true;
            } else if (w < 0 && !WouldBlock()) {
                dropClient("lost");
            }
        }
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    relay.ReportDrops();
    err << "velquor-cli: bridge closed\n";
#ifdef _WIN32
    ::WSACleanup();
#endif
    return ExitDone;
}

}  // namespace cli
