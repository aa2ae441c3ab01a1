#include "log/SaveLogFile.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include "ui/PlatformError.h"

namespace {

// Qt names most failures itself; where it only says "Unknown error" (a failed
// rename of the finished temporary file, for one) the system's errno does.
std::string FailureReason(const QSaveFile& file, int savedErrno) {
    const QString reason = file.errorString();
    if (!reason.isEmpty() && reason != QLatin1String("Unknown error")) {
        return reason.toStdString();
    }
    if (savedErrno != 0) {
        return std::strerror(savedErrno);
    }
    return "Unknown error";
}

[[noreturn]] void ThrowFileCreate(const QString& fileName, const QSaveFile& file, int savedErrno) {
    throw PlatformError::FileCreate(QDir::toNativeSeparators(fileName).toStdString(),
                                    FailureReason(file, savedErrno));
}

}  // namespace

void WriteFileReplacing(const QString& fileName, const std::string& bytes) {
    QSaveFile file(fileName);
    // An existing file in a folder where no new file may be created can
    // still be replaced, by writing it in place; only there is the safe
    // replace given up.
    file.setDirectWriteFallback(true);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        ThrowFileCreate(fileName, file, errno);
    }
    const auto size = static_cast<qint64>(bytes.size());
    errno = 0;
    if (file.write(bytes.data(), size) != size) {
        // The temporary file goes with `file`; the target is untouched.
        ThrowFileCreate(fileName, file, errno);
    }
    errno = 0;
    if (!file.commit()) {
        ThrowFileCreate(fileName, file, errno);
    }
}
