// A file written whole or not at all: the old file survives a write that
// fails half-way, and no temporary file is left beside it.

#include "core/FileReplace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/PlatformError.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

// Makes a fresh directory for each test under the system temporary folder, named from the test
// name and a steady-clock tick count. Anything already at that path is removed first, and the
// destructor removes the tree through an error_code so it never throws.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("velquor-replace-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the file is complete before the
// caller reads or replaces it.
void Put(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

TEST(FileReplace, WritesNewAndReplacesOldFiles) {
    TempDir dir;
    const std::filesystem::path target = dir.path / "image.hex";
    files::ReplaceFileContents(target.string(), "first");
    EXPECT_EQ(Slurp(target), "first");
    // The length 7 keeps the embedded NUL, so the bytes after it must reach the file too.
    files::ReplaceFileContents(target.string(), std::string("sec\0ond", 7));
    EXPECT_EQ(Slurp(target), std::string("sec\0ond", 7));
    // After a successful replace, no '.tmp' file is left beside the target.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "image.hex.tmp"));
}

TEST(FileReplace, RefusesAFolderAndAMissingFolder) {
    TempDir dir;
    try {
        files::ReplaceFileContents(dir.path.string(), "x");
        FAIL() << "a folder was taken as a file";
    } catch (const PlatformError& e) {
        // The error message must name the path it refused.
        EXPECT_NE(std::string(e.what()).find(dir.path.string()), std::string::npos) << e.what();
    }
    // The parent folder does not exist: the call throws and creates neither the folder nor the
    // file.
    const std::filesystem::path inMissing = dir.path / "no-such-folder" / "x.bin";
    EXPECT_THROW(files::ReplaceFileContents(inMissing.string(), "x"), PlatformError);
    EXPECT_FALSE(std::filesystem::exists(inMissing));
}

#ifndef _WIN32
TEST(FileReplace, ANonRegularTargetIsWrittenInPlace) {
    // /dev/null cannot be renamed over; it takes the text as it is.
    EXPECT_NO_THROW(files::ReplaceFileContents("/dev/null", "discarded"));
}

// A write cut short by the file size limit (as a full disk would) throws,
// names the target, keeps the old file byte for byte and leaves no
// temporary file.
TEST(FileReplace, AWriteCutShortKeepsTheOldFile) {
    TempDir dir;
    const std::filesystem::path target = dir.path / "dump.bin";
    const std::string old(3000, 'o');
    Put(target, old);
    // The child reports the caught message through this pipe, since assertions in a forked child
    // do not reach the parent's results.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // Ignoring SIGXFSZ turns a write past the limit into a failed write rather than a signal
        // that ends the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 4096-byte file size limit for this process only: the 16384-byte replacement cannot
        // fit, while the 3000-byte old file was already written by the parent.
        const struct rlimit limit { 4096, 4096 };
        // _exit skips the exit handlers copied from the test process. Code 5 marks a limit that
        // could not be set and code 4 a message not fully written, and both fail the status check
        // below.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(5);
        std::string message = "no error";
        try {
            files::ReplaceFileContents(target.string(), std::string(16384, 'n'));
        } catch (const PlatformError& e) {
            message = e.what();
        }
        const ssize_t written = write(pipeFds[1], message.data(), message.size());
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 4);
    }
    // Closing the parent's write end lets read see end-of-file once the child exits.
    close(pipeFds[1]);
    std::string message;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A status of 0 means the limit was set and the whole message arrived.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The text 'no error' would mean the oversized write was accepted.
    EXPECT_NE(message, "no error");
    EXPECT_NE(message.find("dump.bin"), std::string::npos) << message;
    // The old 3000 bytes must still be there byte for byte.
    EXPECT_EQ(Slurp(target), old);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "dump.bin.tmp"));
}
#endif
