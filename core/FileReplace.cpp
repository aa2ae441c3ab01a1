/*
 * Replaces a file's whole content. ReplaceFileContents first reads the target's status. An
 * existing target that is neither a regular file nor a directory is written in place. Otherwise
 * the text goes to a sibling '.tmp' file through WriteAll, which is then renamed over the target:
 * MoveFileExW on Windows, std::rename elsewhere. Each failure throws PlatformError::FileCreate
 * with the caller's file name, and removes the temporary file once it may exist.
 */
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
int WriteAll(const std::filesystem::path& fileName, std::string_view content, std::ios::openmode mode) {
    // errno is cleared first so that a nonzero value after a failed open or close comes from that
    // operation. When the stream fails without setting errno, EIO is returned.
    errno = 0;
    std::ofstream file(fileName, mode);
    if (!file) return errno != 0 ? errno : EIO;
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing before the check flushes the buffer, so a write error that only shows on the flush
    // is still reported.
    file.close();
    if (!file) return errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace

std::filesystem::path Utf8Path(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

void ReplaceFileContents(const std::string& fileName, std::string_view content) {
    const std::filesystem::path target = Utf8Path(fileName);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(target, ec);
    // A status error or a missing target falls through to the temporary-file path, which creates
    // the file.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        if (std::filesystem::is_directory(status)) throw PlatformError::FileCreate(fileName, "it is a directory");
        if (const int error = WriteAll(target, content, std::ios::binary | std::ios::out))
            throw PlatformError::FileCreate(fileName, std::strerror(error));
        return;
    }
    // The temporary name is the target's full name plus '.tmp' (data.hex becomes data.hex.tmp), so
    // it lies in the same directory as the target.
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    if (const int error = WriteAll(temporary, content, std::ios::binary | std::ios::trunc)) {
        // The message names the target: the temporary file is ours, not the user's.
        std::filesystem::remove(temporary, ec);
        throw PlatformError::FileCreate(fileName, std::strerror(error));
    }
#ifdef _WIN32
    // Windows' rename refuses an existing target; this call replaces it.
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        std::filesystem::remove(temporary, ec);
        throw PlatformError::FileCreate(fileName, "error " + std::to_string(error));
    }
#else
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int reason = errno;
        std::filesystem::remove(temporary, ec);
        throw PlatformError::FileCreate(fileName, std::strerror(reason));
    }
#endif
}

}  // namespace files
