#include "cli/ReaderGone.h"

#include <poll.h>

namespace cli {

bool ReaderGone(int fd) {
    if (fd < 0) return false;
    // A pipe or socket whose reader closed reports an error or a hang-up on
    // its write end; a terminal or a file never does.
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace cli
