// Noticing, without writing, that the reader of standard output went away:
// on Windows through the state of the pipe's writing end.

#include <gtest/gtest.h>

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/ReaderGone.h"

namespace {

TEST(ReaderGone, APipeIsGoneOnceItsReadingEndIsClosed) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(cli::ReaderGone(fd));
    // Data waiting unread does not count as gone.
    ASSERT_EQ(_write(fd, "x", 1), 1);
    EXPECT_FALSE(cli::ReaderGone(fd));
    CloseHandle(readEnd);
    EXPECT_TRUE(cli::ReaderGone(fd));
    _close(fd);
}

TEST(ReaderGone, FilesAndNoDescriptorAreNeverGone) {
    EXPECT_FALSE(cli::ReaderGone(-1));
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(cli::ReaderGone(_fileno(file)));
    std::fclose(file);
}

}  // namespace
