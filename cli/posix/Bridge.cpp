#include "cli/Bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/Commands.h"
#include "core/BusSequences.h"

namespace cli {

namespace {

// Closes a descriptor and removes the link when the bridge ends, however.
struct PtyGuard {
    int master = -1;
    int slave = -1;
    std::string link;
    ~PtyGuard() {
        if (!link.empty()) ::unlink(link.c_str());
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
};

}  // namespace

int RunBridge(HidLink& board, const std::string& link, std::ostream& out, std::ostream& err) {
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
    const std::string slaveName = name;
    // Held open by the bridge itself, so a client closing its end never
    // hangs up the master, and made raw, so nothing is echoed or translated
    // before a client sets its own modes.
    pty.slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (pty.slave >= 0) {
        termios t{};
        if (::tcgetattr(pty.slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(pty.slave, TCSANOW, &t);
        }
    }
    if (!link.empty()) {
        struct stat st{};
        if (::lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                err << "velquor-cli: '" << link << "' exists and is not a symbolic link\n";
                return ExitUsage;
            }
            ::unlink(link.c_str());
        }
        if (::symlink(slaveName.c_str(), link.c_str()) != 0) {
            err << "velquor-cli: cannot make the link '" << link << "': " << std::strerror(errno) << '\n';
            return ExitUsage;
        }
        pty.link = link;
    }
    out << slaveName << '\n';
    out.flush();
    err << "velquor-cli: relaying " << slaveName << (link.empty() ? "" : " (" + link + ")")
        << " to the board's USART; Ctrl+C ends\n";

    std::deque<unsigned char> toPty;
    unsigned char buf[256];
    while (!StopRequested()) {
        pollfd p{pty.master, static_cast<short>(POLLIN | (toPty.empty() ? 0 : POLLOUT)), 0};
        ::poll(&p, 1, 1);
        if (p.revents & POLLIN) {
            const ssize_t n = ::read(pty.master, buf, sizeof buf);
            if (n > 0) seq::UsartTransmitBytes(board, board.record, std::vector<std::uint8_t>(buf, buf + n));
        }
        // Take what the board received, a bounded number per round so the
        // other direction keeps moving.
        for (int i = 0; i < 64; ++i) {
            board.ReceiveRecord(board.record);
            const std::optional<std::uint8_t> value = seq::UsartTakeValue(board, board.record);
            if (!value) break;
            toPty.push_back(*value);
        }
        board.sent.clear();
        while (!toPty.empty()) {
            std::size_t n = 0;
            for (; n < toPty.size() && n < sizeof buf; ++n) buf[n] = toPty[n];
            const ssize_t w = ::write(pty.master, buf, n);
            if (w <= 0) break;  // full: the rest waits for the reader
            toPty.erase(toPty.begin(), toPty.begin() + w);
        }
    }
    err << "velquor-cli: bridge closed\n";
    return ExitDone;
}

std::string_view BridgeUnavailableReason() { return {}; }

}  // namespace cli
