// The line settings a client set on the pseudo-terminal, read through the
// kernel's termios2 (the speed as a number, also for speeds that have no B
// constant). Kept apart: <asm/termbits.h> cannot share a file with <termios.h>.

#include "cli/PtyLine.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace cli {

std::optional<PtyLine> ReadPtyLine(int fd) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
    PtyLine line;
    line.speed = t.c_ospeed;
    line.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return line;
}

bool SetPtySpeed(int fd, std::uint32_t speed) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_ispeed = t.c_ospeed = speed;
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace cli
