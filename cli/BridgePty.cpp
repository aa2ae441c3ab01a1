#include "cli/Bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <regex>
#include <thread>

#include "cli/Commands.h"
#include "cli/PtyLine.h"

namespace cli {

namespace {

// Where a symbolic link points, or nothing when path is not one.
std::optional<std::string> LinkTarget(const std::string& path) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

// A link left behind by a bridge that did not end cleanly: it points to a
// pseudo-terminal that no longer exists.
bool StaleLinkOfOurs(const std::string& path) {
    const std::optional<std::string> target = LinkTarget(path);
    if (!target || !std::regex_match(*target, std::regex("/dev/pts/[0-9]+"))) return false;
    struct stat st {};
    return ::stat(target->c_str(), &st) != 0 && errno == ENOENT;
}

// Closes the pseudo-terminal and removes the link when the bridge ends,
// however, but only while the link is still ours.
struct PtyGuard {
    int master = -1;
    std::string slaveName;
    std::string link;
    ~PtyGuard() {
        if (!link.empty() && LinkTarget(link) == slaveName) ::unlink(link.c_str());
        if (master >= 0) ::close(master);
    }
};

}  // namespace

int RunPtyBridge(UsartRelay& relay, const std::string& link, std::ostream& out, std::ostream& err) {
    PtyGuard pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) {
        err << "velquor-cli: cannot open a pseudo-terminal: " << std::strerror(errno) << '\n';
        return ExitNoBoard;
    }
    const char* name = ::ptsname(pty.master);
    if (name == nullptr) {
        err << "velquor-cli: cannot name the pseudo-terminal: " << std::strerror(errno) << '\n';
        return ExitNoBoard;
    }
    pty.slaveName = name;

    // Packet mode with external processing: a client's tcsetattr reaches us
    // as a TIOCPKT_IOCTL packet, its tcflush as a flush packet.
    int on = 1;
    ::ioctl(pty.master, TIOCPKT, &on);
    // The terminal starts raw (nothing echoed or translated before a client
    // sets its own modes) at the board's speed. It is opened once and closed
    // again, so the master reports a hang-up until a client opens it.
    const int slave = ::open(pty.slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            t.c_lflag |= EXTPROC;
            if (relay.Current().stopBits == 2) t.c_cflag |= CSTOPB;
            ::tcsetattr(slave, TCSANOW, &t);
        }
        SetPtySpeed(slave, relay.Current().speed);
        ::close(slave);
    }

    if (!link.empty()) {
        struct stat st {};
        if (::lstat(link.c_str(), &st) == 0) {
            if (!StaleLinkOfOurs(link)) {
                err << "velquor-cli: '" << link << "' exists"
                    << (S_ISLNK(st.st_mode) ? " (another bridge's link?)" : "") << "; choose another --link\n";
                return ExitUsage;
            }
            ::unlink(link.c_str());
        }
        if (::symlink(pty.slaveName.c_str(), link.c_str()) != 0) {
            err << "velquor-cli: cannot make the link '" << link << "': " << std::strerror(errno) << '\n';
            return ExitUsage;
        }
        pty.link = link;
    }
    out << pty.slaveName << '\n';
    out.flush();
    err << "velquor-cli: relaying " << pty.slaveName << (link.empty() ? "" : " (" + link + ")")
        << " to the board's USART at " << LineSettingsText(relay.Current()) << "; Ctrl+C ends\n";
    err.flush();

    bool connected = false;
    std::uint8_t buf[4097];
    while (!StopRequested()) {
        pollfd p{pty.master, static_cast<short>(POLLIN | (relay.Held() ? POLLOUT : 0)), 0};
        const int ready = ::poll(&p, 1, 0);
        // The slave side closed by every client: a hang-up until one opens it.
        const bool now = ready >= 0 && !(p.revents & POLLHUP);
        if (now != connected) {
            connected = now;
            if (connected) {
                relay.ReportDrops();
            } else {
                // What the last client left unread goes too: the terminal's
                // input is flushed from its own side (opened for a moment).
                const int side = ::open(pty.slaveName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (side >= 0) {
                    ::tcflush(side, TCIFLUSH);
                    ::close(side);
                }
                relay.ClientGone();
            }
        }
        bool busy = false;
        // Read also after a hang-up: what the client wrote before it closed
        // still goes out.
        if (p.revents & POLLIN) {
            const ssize_t n = ::read(pty.master, buf, sizeof buf);
            if (n > 0) {
                busy = true;
                if (buf[0] == TIOCPKT_DATA) {
                    relay.Send(buf + 1, static_cast<std::size_t>(n - 1));
                } else {
                    if (buf[0] & TIOCPKT_FLUSHREAD) relay.Purge(true, false);
                    if (buf[0] & TIOCPKT_IOCTL) {
                        // A client that cleared external processing would
                        // not be heard from again: it is set back.
                        termios t{};
                        if (::tcgetattr(pty.master, &t) == 0 && !(t.c_lflag & EXTPROC)) {
                            t.c_lflag |= EXTPROC;
                            ::tcsetattr(pty.master, TCSANOW, &t);
                        }
                        // Speed and stop bits come from the terminal; data
                        // bits and parity stay (the kernel hides them).
                        if (const std::optional<PtyLine> line = ReadPtyLine(pty.master)) {
                            LineSettings wanted = relay.Current();
                            wanted.speed = line->speed;
                            wanted.stopBits = line->stopBits;
                            if (!relay.Apply(wanted)) SetPtySpeed(pty.master, relay.Current().speed);
                        }
                    }
                }
            }
        }
        if (relay.Poll(connected) > 0) busy = true;
        while (connected && relay.Held() > 0) {
            const std::vector<std::uint8_t> chunk = relay.Peek(16384);
            const ssize_t w = ::write(pty.master, chunk.data(), chunk.size());
            if (w <= 0) break;  // full: the rest waits for the reader
            relay.Consume(static_cast<std::size_t>(w));
            busy = true;
        }
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    relay.ReportDrops();
    err << "velquor-cli: bridge closed\n";
    return ExitDone;
}

std::string_view PtyBridgeUnavailableReason() { return {}; }

}  // namespace cli
