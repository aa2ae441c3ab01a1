// Writing a log file into a folder that admits no new files: an existing file
// the user may write is still replaced, while a new name or a read-only file
// gives the file-creation error and leaves the folder as it was.
//
// Permissions mean nothing to root, so under root each save runs in a child
// process that has given up its privileges first.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "log/SaveLogFile.h"
#include "ui/PlatformError.h"

namespace {

constexpr uid_t kUnprivileged = 65534;

// Runs the save and returns the error text it raised, or "" when it wrote the
// file; "<...>" when the unprivileged child could not be run.
std::string SaveUnprivileged(const QString& path, const std::string& bytes) {
    const auto save = [&]() -> std::string {
        try {
            WriteFileReplacing(path, bytes);
            return {};
        } catch (const PlatformError& e) {
            return e.what();
        }
    };
    if (geteuid() != 0) return save();

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "<pipe failed>";
    const pid_t child = fork();
    if (child < 0) return "<fork failed>";
    if (child == 0) {
        close(pipeFds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0) _exit(3);
        const std::string result = save();
        const ssize_t written = write(pipeFds[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 4);
    }
    close(pipeFds[1]);
    std::string result;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed>";
    return result;
}

std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll().toStdString();
}

void WriteBytes(const QString& path, const std::string& bytes, QFileDevice::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

constexpr QFileDevice::Permissions kEveryoneReads =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kEveryoneWrites =
    kEveryoneReads | QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
constexpr QFileDevice::Permissions kEveryoneEnters =
    kEveryoneReads | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

TEST(WriteFileReplacing, FolderClosedToNewFilesStillLetsAWritableLogBeReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), kEveryoneEnters | QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
    const QString folder = dir.filePath("closed");
    const QString writable = folder + "/Data.txt";
    const QString readOnly = folder + "/Kept.txt";
    WriteBytes(writable, "an older, longer log", kEveryoneWrites);
    WriteBytes(readOnly, "read-only log", kEveryoneReads);
    ASSERT_TRUE(QFile::setPermissions(folder, kEveryoneEnters));
    struct Reopen {
        QString folder;
        ~Reopen() { QFile::setPermissions(folder, kEveryoneEnters | QFileDevice::WriteOwner); }
    } reopen{folder};

    EXPECT_EQ(SaveUnprivileged(writable, "END\r\n"), "");
    EXPECT_EQ(ReadBytes(writable), "END\r\n");

    const QString fresh = folder + "/New.txt";
    EXPECT_EQ(SaveUnprivileged(fresh, "END\r\n"),
              "Cannot create file \"" + QDir::toNativeSeparators(fresh).toStdString() + "\". Permission denied");

    const std::string refused = SaveUnprivileged(readOnly, "END\r\n");
    EXPECT_EQ(refused.rfind("Cannot create file \"" + QDir::toNativeSeparators(readOnly).toStdString() + "\". ", 0), 0u)
        << refused;
    EXPECT_EQ(ReadBytes(readOnly), "read-only log");

    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Data.txt", "Kept.txt"}));
}

}  // namespace
