#include "log/SaveLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/PlatformError.h"

namespace {

// Qt names most failures itself; where it only says "Unknown error" (a failed
// rename of the finished temporary file, for one) the system's errno does.
std::string FailureReason(const QString& reason, int savedErrno) {
    if (!reason.isEmpty() && reason != QLatin1String("Unknown error")) {
        return reason.toStdString();
    }
    if (savedErrno != 0) {
        return std::strerror(savedErrno);
    }
    return "Unknown error";
}

[[noreturn]] void ThrowFileCreate(const QString& fileName, const std::string& reason, const char* outcome) {
    std::string text = reason;
    if (*outcome != '\0' && !text.empty() && text.back() != '.') text += '.';
    throw PlatformError::FileCreate(QDir::toNativeSeparators(fileName).toStdString(), text + outcome);
}

const char* OutcomeForExisting(const QString& fileName) {
    return QFileInfo(fileName).isFile() ? kOlderFileUnchanged : "";
}

#ifndef _WIN32
// Writing past the file-size limit raises SIGXFSZ, which would end the
// program; ignored, the write fails with EFBIG ("File too large").
void IgnoreFileSizeSignal() {
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

bool FolderAdmitsNewFiles(const QString& fileName) {
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Rewrites an existing file in place: reserve first, then write, then cut
// off what is left of a longer old content.
void WriteInPlace(const QString& fileName, const std::string& bytes) {
    const QByteArray path = QFile::encodeName(fileName);
    Descriptor file(::open(path.constData(), O_WRONLY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        ThrowFileCreate(fileName, std::strerror(error), OutcomeForExisting(fileName));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        ThrowFileCreate(fileName, std::strerror(errno), kOlderFileUnchanged);
    }
    const auto oldSize = static_cast<off_t>(status.st_size);
    const auto newSize = static_cast<off_t>(bytes.size());
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(newSize) > limit.rlim_cur) {
        ThrowFileCreate(fileName, std::strerror(EFBIG), kOlderFileUnchanged);
    }
    if (newSize > oldSize) {
        // Blocks for the whole new size, or nothing: a failed reservation
        // leaves the old content and is undone down to the old size.
        const int error = ::posix_fallocate(file.get(), 0, newSize);
        if (error != 0) {
            const int undone = ::ftruncate(file.get(), oldSize);
            ThrowFileCreate(fileName, std::strerror(error),
                            undone == 0 ? kOlderFileUnchanged : " The existing file may have grown.");
        }
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : EIO;
            ThrowFileCreate(fileName, std::strerror(error),
                            done == 0 ? kOlderFileUnchanged
                                      : " The existing file was partly overwritten and now holds part of the new log.");
        }
        done += static_cast<std::size_t>(wrote);
    }
    if ((newSize < oldSize && ::ftruncate(file.get(), newSize) != 0) || ::close(file.release()) != 0) {
        ThrowFileCreate(fileName, std::strerror(errno),
                        " The new log was written, but the file may still end in part of the old one.");
    }
}
#endif

}  // namespace

void WriteFileReplacing(const QString& fileName, const std::string& bytes) {
    // Told first: what the system says about a folder depends on the
    // folder around it ("Permission denied", "Is a directory", or Qt's own
    // words about an existing file that is not writable).
    if (QFileInfo(fileName).isDir()) ThrowFileCreate(fileName, "It is a folder", "");
#ifndef _WIN32
    IgnoreFileSizeSignal();
    if (!FolderAdmitsNewFiles(fileName) && QFileInfo(fileName).isFile()) {
        return WriteInPlace(fileName, bytes);
    }
#endif
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        ThrowFileCreate(fileName, FailureReason(file.errorString(), errno), OutcomeForExisting(fileName));
    }
    const auto size = static_cast<qint64>(bytes.size());
    errno = 0;
    // Qt buffers a small write and flushes it only in commit(), which then
    // renames the temporary file even when that flush failed part-way (a full
    // disk, the file-size limit). So the buffer is flushed here, where a
    // failure can still be refused before anything is renamed.
    if (file.write(bytes.data(), size) != size || !file.flush() || file.error() != QFileDevice::NoError) {
        // The temporary file goes with `file`; the target is untouched.
        const int error = errno;
        const QString reason = file.errorString();
        file.cancelWriting();
        ThrowFileCreate(fileName, FailureReason(reason, error), OutcomeForExisting(fileName));
    }
    errno = 0;
    if (!file.commit()) {
        ThrowFileCreate(fileName, FailureReason(file.errorString(), errno), OutcomeForExisting(fileName));
    }
}
