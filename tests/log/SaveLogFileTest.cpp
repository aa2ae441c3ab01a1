// Writing a log file into a folder that admits no new files: an existing file
// the user may write is still replaced, while a new name or a read-only file
// gives the file-creation error and leaves the folder as it was.
//
// Permissions mean nothing to root, so under root each save runs in a child
// process that has given up its privileges first.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "log/SaveLogFile.h"
#include "core/PlatformError.h"

namespace {

// The user and group id the child takes before saving, so that file permissions apply to it.
constexpr uid_t kUnprivileged = 65534;

// Turns the outcome into a string: empty on success, the PlatformError's message on failure, so
// results compare directly with EXPECT_EQ. Other exception types pass through.
std::string Save(const QString& path, const std::string& bytes) {
    try {
        WriteFileReplacing(path, bytes);
        return {};
    } catch (const PlatformError& e) {
        return e.what();
    }
}

// Runs the save in a child process and returns the error text it raised, or
// "" when it wrote the file; "<...>" when the child failed or was killed. The
// child gives up root when `unprivileged`, and keeps its files below
// `fileSizeLimit` bytes when that is not 0.
std::string SaveInChild(const QString& path, const std::string& bytes, bool unprivileged, rlim_t fileSizeLimit = 0) {
    const auto save = [&] { return Save(path, bytes); };

    // After fork the child's memory is its own, so the error text comes back to the parent through
    // this pipe.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "<pipe failed>";
    const pid_t child = fork();
    if (child < 0) return "<fork failed>";
    if (child == 0) {
        close(pipeFds[0]);
        // The order matters: supplementary groups and the group id can only be dropped while still
        // root, since after setuid the process may not change them. Exit code 3 marks a failure to
        // drop them.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0)) {
            _exit(3);
        }
        // The soft and hard limits are both set. Since this runs after fork, only the child is
        // bound by them.
        const struct rlimit limit { fileSizeLimit, fileSizeLimit };
        if (fileSizeLimit != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(5);
        const std::string result = save();
        // Exit code 4 when only part of the text was written, so a cut message is not taken for a
        // shorter one.
        const ssize_t written = write(pipeFds[1], result.data(), result.size());
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 4);
    }
    // The parent must close its copy of the write end. Otherwise the read below never sees end of
    // file, because a writer would remain open after the child exits.
    close(pipeFds[1]);
    std::string result;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal is reported with the signal's number, so the test output shows how
    // it ended.
    if (WIFSIGNALED(status)) return "<child killed by signal " + std::to_string(WTERMSIG(status)) + ">";
    // Exit codes 3, 4 and 5, and any other non-zero status, all give this one text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed>";
    return result;
}

std::string SaveUnprivileged(const QString& path, const std::string& bytes) {
    // Only root needs the child process. Any other user saves in this process under its own
    // permissions.
    return geteuid() == 0 ? SaveInChild(path, bytes, true) : Save(path, bytes);
}

std::string ReadBytes(const QString& path) {
    QFile file(path);
    // "<unreadable>" can equal none of the expected contents, so a missing file fails the
    // comparison.
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll().toStdString();
}

void WriteBytes(const QString& path, const std::string& bytes, QFileDevice::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    // The permissions are set after writing, so a read-only file can still be created with its
    // content.
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

constexpr QFileDevice::Permissions kEveryoneReads =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kEveryoneWrites = kEveryoneReads | QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                     QFileDevice::WriteGroup | QFileDevice::WriteOther;
// Execute on a folder lets everyone enter it. With no write bit, nobody but root may add or remove
// its entries.
constexpr QFileDevice::Permissions kEveryoneEnters =
    kEveryoneReads | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

TEST(WriteFileReplacing, FolderClosedToNewFilesStillLetsAWritableLogBeReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary folder keeps its owner's write permission, so its contents can be removed at
    // the end.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), kEveryoneEnters | QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
    const QString folder = dir.filePath("closed");
    const QString writable = folder + "/Data.txt";
    const QString readOnly = folder + "/Kept.txt";
    WriteBytes(writable, "an older, longer log", kEveryoneWrites);
    WriteBytes(readOnly, "read-only log", kEveryoneReads);
    // The folder is closed only after both files exist, since creating them needs write permission
    // on it.
    ASSERT_TRUE(QFile::setPermissions(folder, kEveryoneEnters));
    struct Reopen {
        QString folder;
        // The destructor gives the owner write permission back even when an ASSERT returns early,
        // so the temporary folder can be emptied.
        ~Reopen() { QFile::setPermissions(folder, kEveryoneEnters | QFileDevice::WriteOwner); }
    } reopen{folder};

    // Data.txt is writable by everyone, so the unprivileged save can replace it in place even
    // though the folder refuses new files.
    EXPECT_EQ(SaveUnprivileged(writable, "END\r\n"), "");
    EXPECT_EQ(ReadBytes(writable), "END\r\n");

    const QString fresh = folder + "/New.txt";
    EXPECT_EQ(SaveUnprivileged(fresh, "END\r\n"),
              "Cannot create file \"" + QDir::toNativeSeparators(fresh).toStdString() + "\". Permission denied");

    const std::string refused = SaveUnprivileged(readOnly, "END\r\n");
    // rfind(..., 0) == 0 tests the prefix only: the path must match exactly, while the reason
    // after it is left free.
    EXPECT_EQ(refused.rfind("Cannot create file \"" + QDir::toNativeSeparators(readOnly).toStdString() + "\". ", 0), 0u)
        << refused;
    EXPECT_EQ(ReadBytes(readOnly), "read-only log");

    // Only the two original files remain: no temporary or new file was left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Data.txt", "Kept.txt"}));
}

TEST(WriteFileReplacing, AFolderOfThatNameIsRefusedAsAFolderWhateverFolderHoldsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), kEveryoneEnters | QFileDevice::WriteOwner));
    ASSERT_TRUE(QDir(dir.path()).mkdir("open"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
    const QString open = dir.filePath("open");
    const QString closed = dir.filePath("closed");
    // The open folder lets others create files in it, so the unprivileged child could place a new
    // file beside the target.
    ASSERT_TRUE(QFile::setPermissions(open, kEveryoneEnters | QFileDevice::WriteOwner | QFileDevice::WriteOther));
    for (const QString& folder : {open, closed}) {
        ASSERT_TRUE(QDir(folder).mkdir("Data.txt"));
        ASSERT_TRUE(QFile::setPermissions(folder + "/Data.txt", kEveryoneEnters | QFileDevice::WriteOwner));
    }
    // The closed folder loses its write bits only after its Data.txt folder was made.
    ASSERT_TRUE(QFile::setPermissions(closed, kEveryoneEnters));
    struct Reopen {
        QString folder;
        ~Reopen() { QFile::setPermissions(folder, kEveryoneEnters | QFileDevice::WriteOwner); }
    } reopen{closed};

    for (const QString& folder : {open, closed}) {
        SCOPED_TRACE(folder.toStdString());
        const QString path = folder + "/Data.txt";
        // Both folders give the same "It is a folder" reason, whether or not a new file could be
        // created beside it.
        EXPECT_EQ(SaveUnprivileged(path, "END\r\n"),
                  "Cannot create file \"" + QDir::toNativeSeparators(path).toStdString() + "\". It is a folder");
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"Data.txt"}));
    }
}

// A small tmpfs of its own, so a save can fill the disk; skipped where
// mounting is not permitted.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        mountPoint = QFile::encodeName(dir.path());
        // Mounting needs root, so a non-root run or a failed mount skips the test. Size 64k makes
        // the disk easy to fill, and mode 0777 lets the unprivileged child create files.
        if (geteuid() != 0 || mount("velquor-test", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        // Tells TearDown whether there is anything to unmount.
        mounted = true;
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the tmpfs is detached before
        // QTemporaryDir removes the mount point. MNT_DETACH unmounts even if the mount is still
        // busy.
        if (mounted) umount2(mountPoint.constData(), MNT_DETACH);
    }

    QTemporaryDir dir;
    QByteArray mountPoint;
    bool mounted = false;
};

TEST_F(FullDisk, ASaveThatDoesNotFitLeavesTheOlderLogWhole) {
    const std::string older = "older log\r\n" + std::string(8000, 'o');
    // 204,800 bytes, against 65,536 bytes of disk.
    const std::string larger(200 * 1024, 'n');  // more than the disk holds
    const QString open = dir.filePath("open");
    const QString closed = dir.filePath("closed");
    ASSERT_TRUE(QDir(dir.path()).mkdir("open"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
    // Both files are written while both folders are still open to the owner; the folder
    // permissions are set afterwards.
    WriteBytes(open + "/Data.txt", older, kEveryoneWrites);
    WriteBytes(closed + "/Data.txt", older, kEveryoneWrites);
    ASSERT_TRUE(QFile::setPermissions(open, kEveryoneEnters | QFileDevice::WriteOwner | QFileDevice::WriteOther));
    // A folder that admits no new file: only an in-place write is possible.
    ASSERT_TRUE(QFile::setPermissions(closed, kEveryoneEnters));

    for (const QString& folder : {open, closed}) {
        SCOPED_TRACE(folder.toStdString());
        const QString path = folder + "/Data.txt";
        // The fixture runs only as root, so dropping privileges here is what makes the folder
        // permissions apply.
        const std::string error = SaveInChild(path, larger, true);
        EXPECT_EQ(error, "Cannot create file \"" + QDir::toNativeSeparators(path).toStdString() +
                             "\". No space left on device. The existing file is unchanged.");
        EXPECT_EQ(ReadBytes(path), older);
        // Data.txt is the only entry, so the failed save left no partial new file.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"Data.txt"}));
        // A log that fits still replaces it.
        EXPECT_EQ(SaveInChild(path, "END\r\n", true), "");
        // The log that fits replaced the older one in both the open and the closed folder.
        EXPECT_EQ(ReadBytes(path), "END\r\n");
    }
}

TEST(WriteFileReplacing, AFileSizeLimitFailsTheSaveWithFileTooLarge) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Data.txt");
    WriteBytes(path, "older log", kEveryoneWrites);
    // The child keeps root (false): here the file size limit is what is tested, not the
    // permissions. 65,536 bytes are written against a 4,096-byte limit.
    const std::string error = SaveInChild(path, std::string(64 * 1024, 'n'), false, 4096);
    EXPECT_EQ(error, "Cannot create file \"" + QDir::toNativeSeparators(path).toStdString() +
                         "\". File too large. The existing file is unchanged.");
    // Nothing of the new log reached the file; the older content is intact.
    EXPECT_EQ(ReadBytes(path), "older log");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Data.txt"}));
}

// Sizes around Qt's 16 KiB write buffer and the 4 KiB pages a disk hands out:
// a small log is held in the buffer until the file is committed, a large one
// goes straight to the disk.
const std::size_t kSweepSizes[] = {1,     100,   4095,  4096,  4097,  8191,  8192,  8193, 12079,
                                   15966, 16383, 16384, 16385, 24576, 32768, 49152, 65536};

std::string SweepContent(std::size_t size) {
    std::string bytes(size, 'n');
    // Every 97th byte becomes a letter that cycles with its index, so logs of different sizes
    // differ in content as well as length. For example, byte 97 becomes 't', since 97 % 26 = 19.
    for (std::size_t i = 0; i < size; i += 97) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

// What the file holds, told shortly: the logs are too long to print whole.
std::string Holds(const QString& path, const std::string& older, const std::string& newer) {
    const std::string bytes = ReadBytes(path);
    if (bytes == older) return "the older log";
    if (bytes == newer) return "the new log";
    // The size alone identifies what a mixed or partly written file holds, without printing
    // kilobytes of it.
    return std::to_string(bytes.size()) + " other bytes";
}

// Fills the disk with one filler file, then gives exactly `room` bytes of it
// back.
void FillLeaving(const QString& filler, qint64 room) {
    QFile file(filler);
    // Unbuffered writes go straight to the disk, so the loop stops at the first write that falls
    // short. With buffering, a write could report success while the data was still held in memory.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const std::string block(4096, 'f');
    while (file.write(block.data(), static_cast<qint64>(block.size())) == static_cast<qint64>(block.size())) {
    }
    // Rounds the filler up to whole 4 KiB pages. For example, 58,344 bytes give 15 pages, or
    // 61,440 bytes.
    const qint64 pages = (file.size() + 4095) / 4096;
    file.close();
    ASSERT_GT(pages * 4096, room);
    // Truncating to pages × 4096 − room frees exactly `room` bytes. For example, 15 pages with
    // room 8192 leave 53,248 bytes, which is 13 pages.
    ASSERT_TRUE(QFile::resize(filler, pages * 4096 - room));
    struct statvfs disk {};
    ASSERT_EQ(statvfs(QFile::encodeName(filler).constData(), &disk), 0);
    // The free space is confirmed to be exactly `room`, so the boundary cases of the sweep fall
    // where they are meant to.
    ASSERT_EQ(static_cast<qint64>(disk.f_bavail * disk.f_bsize), room);
}

TEST_F(FullDisk, ALogThatDoesNotFitNeverReplacesTheOlderOneWhateverItsSize) {
    const std::string older = "older log\r\n" + std::string(3000, 'o');
    constexpr qint64 kRoom = 8192;  // two pages of the disk stay free
    const QString filler = dir.filePath("filler");
    const QString open = dir.filePath("open");
    const QString closed = dir.filePath("closed");
    ASSERT_TRUE(QDir(dir.path()).mkdir("open"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
    ASSERT_TRUE(QFile::setPermissions(open, kEveryoneEnters | QFileDevice::WriteOwner | QFileDevice::WriteOther));
    // A folder that admits no new file (but root's): the log is rewritten in place.
    ASSERT_TRUE(QFile::setPermissions(closed, kEveryoneEnters | QFileDevice::WriteOwner));
    for (const QString& folder : {open, closed}) {
        const QString path = folder + "/Data.txt";
        // Written in place, the new log also has the older one's page.
        const qint64 fits = folder == open ? kRoom : kRoom + 4096;
        for (const std::size_t size : kSweepSizes) {
            SCOPED_TRACE(folder.toStdString() + ": new log of " + std::to_string(size) + " bytes");
            // Each round starts from a disk holding only the older log, before it is filled again.
            QFile::remove(filler);
            // A successful save in the last round replaced the older log, so it is written afresh.
            WriteBytes(path, older, kEveryoneWrites);
            FillLeaving(filler, kRoom);
            const std::string newer = SweepContent(size);
            const std::string error = SaveInChild(path, newer, true);
            // In the open folder, 8192 bytes still fit and 8193 do not.
            if (static_cast<qint64>(size) <= fits) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(Holds(path, older, newer), "the new log");
            } else {
                EXPECT_EQ(error, "Cannot create file \"" + QDir::toNativeSeparators(path).toStdString() +
                                     "\". No space left on device. The existing file is unchanged.");
                EXPECT_EQ(Holds(path, older, newer), "the older log");
            }
            // Data.txt is the only entry in either outcome, so no temporary file stayed behind.
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList({"Data.txt"}));
        }
    }
}

TEST(WriteFileReplacing, ALogOverTheFileSizeLimitNeverReplacesTheOlderOneWhateverItsSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Data.txt");
    const std::string older = "older log\r\n" + std::string(3000, 'o');
    constexpr rlim_t kLimit = 8192;  // as `ulimit -f 8`
    for (const std::size_t size : kSweepSizes) {
        SCOPED_TRACE("new log of " + std::to_string(size) + " bytes");
        WriteBytes(path, older, kEveryoneWrites);
        const std::string newer = SweepContent(size);
        // Here the privileges are kept and only the limit applies.
        const std::string error = SaveInChild(path, newer, false, kLimit);
        // The limit counts bytes, so a log of exactly 8192 bytes fits and 8193 does not. This
        // holds whether the new log is shorter or longer than the 3,011-byte older one.
        if (size <= kLimit) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(Holds(path, older, newer), "the new log");
        } else {
            EXPECT_EQ(error, "Cannot create file \"" + QDir::toNativeSeparators(path).toStdString() +
                                 "\". File too large. The existing file is unchanged.");
            EXPECT_EQ(Holds(path, older, newer), "the older log");
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"Data.txt"}));
    }
}

}  // namespace
