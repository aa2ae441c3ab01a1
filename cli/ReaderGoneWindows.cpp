#include "cli/ReaderGone.h"

#include <windows.h>
#include <io.h>

namespace cli {

bool ReaderGone(int fd) {
    if (fd < 0) return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) return false;
    // Asking a pipe how much it holds fails with a broken pipe once the other
    // end is closed; a console or a file is never gone.
    DWORD available = 0;
    return !PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) && GetLastError() == ERROR_BROKEN_PIPE;
}

}  // namespace cli
