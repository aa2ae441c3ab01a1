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

// The relay between an open pseudo-terminal and the board, one round at a
// time. A reader is there while the terminal's slave side is open (the
// master reports a hang-up otherwise). When the last reader closes, the cut
// is made before a new one is served: what it wrote still goes out, what
// the board still holds is drained and dropped, so the next reader gets only
// bytes that came after it.
class PtyRelay {
public:
    PtyRelay(UsartRelay& relay, const PtyGuard& pty, std::ostream& err) : relay_(relay), pty_(pty), err_(err) {}

    void Step() {
        Wait();
        pollfd p{pty_.master, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        // The slave side closed by every reader: a hang-up until one opens it.
        const bool readerThere = ready >= 0 && !(p.revents & POLLHUP);
        bool any = false;
        if (phase_ == Phase::Connected && !readerThere) {
            ReaderGone();
            any = true;
        }
        // Read also after a hang-up: what the reader wrote before it closed
        // still goes out. During the cut a new reader's bytes wait in the
        // terminal until it is made.
        const bool read = (phase_ == Phase::Connected || !readerThere) && relay_.RoomForLine();
        if (read && (p.revents & POLLIN)) any = ReadTerminal() || any;
        if (phase_ == Phase::Cutting) {
            any = true;
            if (relay_.Cut()) phase_ = Phase::NoReader;
        } else {
            any = relay_.Pump(phase_ == Phase::Connected) > 0 || any;
        }
        if (phase_ == Phase::NoReader && readerThere) {
            phase_ = Phase::Connected;
            relay_.ReportDrops();
            err_ << "velquor-cli: a reader opened " << pty_.slaveName << '\n';
            err_.flush();
        }
        if (phase_ == Phase::Connected) any = WriteTerminal() || any;
        moved_ = any;
        if (any) lastMoved_ = std::chrono::steady_clock::now();
    }

private:
    enum class Phase { NoReader, Connected, Cutting };

    // As the network port: no wait while anything moves, a millisecond while
    // anything moved lately, then IdleWaitMs.
    static constexpr int IdleWaitMs = 20;

    void Wait() {
        if (moved_) return;
        const bool lately = std::chrono::steady_clock::now() - lastMoved_ < std::chrono::seconds(1);
        const int ms = lately ? 1 : IdleWaitMs;
        if (phase_ == Phase::Connected) {
            pollfd p{pty_.master, static_cast<short>(POLLIN | (relay_.Held() ? POLLOUT : 0)), 0};
            ::poll(&p, 1, ms);
        } else {
            // The master reports its hang-up at once on every poll: nothing
            // to wait on until a reader opens the terminal.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }

    void ReaderGone() {
        // What the last reader left unread goes too: the terminal's input is
        // flushed from its own side (opened for a moment).
        const int side = ::open(pty_.slaveName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (side >= 0) {
            ::tcflush(side, TCIFLUSH);
            ::close(side);
        }
        relay_.ClientGone();
        err_ << "velquor-cli: the reader closed " << pty_.slaveName << '\n';
        err_.flush();
        phase_ = Phase::Cutting;
    }

    bool ReadTerminal() {
        const ssize_t n = ::read(pty_.master, buf_, sizeof buf_);
        if (n <= 0) return false;
        if (buf_[0] == TIOCPKT_DATA) {
            relay_.Queue(buf_ + 1, static_cast<std::size_t>(n - 1));
            return true;
        }
        if (buf_[0] & TIOCPKT_FLUSHREAD) relay_.Purge(true, false);
        if (buf_[0] & TIOCPKT_FLUSHWRITE) relay_.Purge(false, true);
        if (buf_[0] & TIOCPKT_IOCTL) FollowTerminalSettings();
        return true;
    }

    void FollowTerminalSettings() {
        // A client that cleared external processing would not be heard
        // from again: it is set back.
        termios t{};
        if (::tcgetattr(pty_.master, &t) == 0 && !(t.c_lflag & EXTPROC)) {
            t.c_lflag |= EXTPROC;
            ::tcsetattr(pty_.master, TCSANOW, &t);
        }
        // Speed and stop bits come from the terminal; data bits and parity
        // stay (the kernel hides them).
        if (const std::optional<PtyLine> line = ReadPtyLine(pty_.master)) {
            LineSettings wanted = relay_.Current();
            wanted.speed = line->speed;
            wanted.stopBits = line->stopBits;
            if (!relay_.Apply(wanted)) SetPtySpeed(pty_.master, relay_.Current().speed);
        }
    }

    bool WriteTerminal() {
        bool any = false;
        while (relay_.Held() > 0) {
            const std::vector<std::uint8_t> chunk = relay_.Peek(16384);
            const ssize_t w = ::write(pty_.master, chunk.data(), chunk.size());
            if (w <= 0) break;  // full: the rest waits for the reader
            relay_.Consume(static_cast<std::size_t>(w));
            any = true;
        }
        return any;
    }

    UsartRelay& relay_;
    const PtyGuard& pty_;
    std::ostream& err_;
    Phase phase_ = Phase::NoReader;
    bool moved_ = true;
    std::chrono::steady_clock::time_point lastMoved_ = std::chrono::steady_clock::now();
    std::uint8_t buf_[4097];
};

// Opens the pseudo-terminal into pty, raw at the board's settings: an
// error message, or empty.
std::string OpenPty(PtyGuard& pty, const LineSettings& line) {
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0)
        return std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    const char* name = ::ptsname(pty.master);
    if (name == nullptr) return std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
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
            if (line.stopBits == 2) t.c_cflag |= CSTOPB;
            ::tcsetattr(slave, TCSANOW, &t);
        }
        SetPtySpeed(slave, line.speed);
        ::close(slave);
    }
    return {};
}

// Makes link a symbolic link to the terminal (taking over a stale one of
// ours): an error message, or empty.
std::string MakeLink(PtyGuard& pty, const std::string& link) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!StaleLinkOfOurs(link))
            return "'" + link + "' exists" + (S_ISLNK(st.st_mode) ? " (another bridge's link?)" : "") +
                   "; choose another --link";
        ::unlink(link.c_str());
    }
    if (::symlink(pty.slaveName.c_str(), link.c_str()) != 0)
        return "cannot make the link '" + link + "': " + std::strerror(errno);
    pty.link = link;
    return {};
}

}  // namespace

int RunPtyBridge(UsartRelay& relay, const std::string& link, std::ostream& out, std::ostream& err) {
    PtyGuard pty;
    if (const std::string why = OpenPty(pty, relay.Current()); !why.empty()) {
        err << "velquor-cli: " << why << '\n';
        return ExitNoBoard;
    }
    if (!link.empty()) {
        if (const std::string why = MakeLink(pty, link); !why.empty()) {
            err << "velquor-cli: " << why << '\n';
            return ExitUsage;
        }
    }
    out << pty.slaveName << '\n';
    out.flush();
    err << "velquor-cli: relaying " << pty.slaveName << (link.empty() ? "" : " (" + link + ")")
        << " to the board's USART at " << LineSettingsText(relay.Current()) << "; Ctrl+C ends\n";
    err.flush();

    PtyRelay bridge(relay, pty, err);
    while (!StopRequested()) bridge.Step();
    relay.ReportDrops();
    err << "velquor-cli: bridge closed\n";
    return ExitDone;
}

std::string_view PtyBridgeUnavailableReason() { return {}; }

}  // namespace cli
