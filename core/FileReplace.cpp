#include "core/FileReplace.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/PlatformError.h"

namespace files {

namespace {

// The system's error number, or 0 when the whole text was written.
int WriteAll(const std::string& fileName, std::string_view content, std::ios::openmode mode) {
    errno = 0;
    std::ofstream file(fileName, mode);
    if (!file) return errno != 0 ? errno : EIO;
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    if (!file) return errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace

void ReplaceFileContents(const std::string& fileName, std::string_view content) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(fileName, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        if (std::filesystem::is_directory(status)) throw PlatformError::FileCreate(fileName, "it is a directory");
        if (const int error = WriteAll(fileName, content, std::ios::binary | std::ios::out))
            throw PlatformError::FileCreate(fileName, std::strerror(error));
        return;
    }
    const std::string temporary = fileName + ".tmp";
    if (const int error = WriteAll(temporary, content, std::ios::binary | std::ios::trunc)) {
        // The message names the target: the temporary file is ours, not the user's.
        std::remove(temporary.c_str());
        throw PlatformError::FileCreate(fileName, std::strerror(error));
    }
#ifdef _WIN32
    // Windows' rename refuses an existing target; this call replaces it.
    if (!MoveFileExA(temporary.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        std::remove(temporary.c_str());
        throw PlatformError::FileCreate(fileName, "error " + std::to_string(error));
    }
#else
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        const int reason = errno;
        std::remove(temporary.c_str());
        throw PlatformError::FileCreate(fileName, std::strerror(reason));
    }
#endif
}

}  // namespace files
