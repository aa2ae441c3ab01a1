#include "SimStateLock.h"

#ifdef _WIN32
#ifndef NOMINMAX  // libstdc++ for MinGW may have set it already
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace sim {

namespace {

std::string InUse(const std::string& stateFile, const std::string& holder) {
    return "simulation state '" + stateFile + "' is in use by another program" +
           (holder.empty() ? std::string() : " (process " + holder + ")") +
           "; end that program first or use another state file";
}

}  // namespace

#ifdef _WIN32

SimStateLock::SimStateLock(const std::string& stateFile) : path_(stateFile + ".lock") {
    // No sharing: a second open fails while this handle lives, and the file
    // goes with the handle.
    HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) throw std::runtime_error(InUse(stateFile, std::string()));
        return;
    }
    handle_ = h;
}

SimStateLock::~SimStateLock() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool SimStateLock::Held() const { return handle_ != nullptr; }

#else

SimStateLock::SimStateLock(const std::string& stateFile) : path_(stateFile + ".lock") {
    // The holder before this program removes the lock file as it ends: a file
    // opened just before that is no longer the one at the path, so the lock
    // taken on it is taken again on the new one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A lock file this program may only read still tells whether
            // another program holds it.
            const int reader = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (reader >= 0 && ::flock(reader, LOCK_EX | LOCK_NB) != 0) {
                ::close(reader);
                throw std::runtime_error(InUse(stateFile, std::string()));
            }
            if (reader >= 0) ::close(reader);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            std::string holder(text, n > 0 ? static_cast<std::size_t>(n) : 0);
            while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
            ::close(fd);
            throw std::runtime_error(InUse(stateFile, holder));
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path_.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            fd_ = fd;
            // The holder's process number, for the message of a program refused.
            const std::string pid = std::to_string(::getpid()) + '\n';
            if (::ftruncate(fd_, 0) == 0) static_cast<void>(::pwrite(fd_, pid.data(), pid.size(), 0));
            return;
        }
        ::close(fd);
    }
}

SimStateLock::~SimStateLock() {
    if (fd_ < 0) return;
    // Removed while still locked, so no program takes the lock on a file
    // about to go.
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool SimStateLock::Held() const { return fd_ >= 0; }

#endif

}  // namespace sim
