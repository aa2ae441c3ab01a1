// Trace lines and the file they are appended to.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/TraceLine.h"
#include "device/TraceWriter.h"

namespace {

// A trace line has the seconds with six decimals, rounded (3600.1234567 becomes 3600.123457 and
// 0.0000004 becomes 0.000000). Then come the direction letter, the ten bytes as two uppercase hex
// digits, " FAIL" only when ok is false, and "# " followed by a note that depends on the record's
// bytes. The last case's note names byte 8, 0x90.
TEST(TraceLine, Format) {
    const struct {
        double seconds;
        char direction;
        dataexchange_t record;
        bool ok;
        const char* line;
    } cases[] = {
        {0.000153, 'W', {{0, 0, 3, 0, 0, 0, 0, 0, 0, 1}}, true, "0.000153 W 00 00 03 00 00 00 00 00 00 01 # greeting"},
        {12.5,
         'R',
         {{0x05, 0, 0xAB, 0, 0, 0, 0, 0, 0xFF, 0x0A}},
         true,
         "12.500000 R 05 00 AB 00 00 00 00 00 FF 0A # board present"},
        {1.0, 'W', {{5, 0, 6, 0, 0, 0, 0, 0, 0, 0}}, false, "1.000000 W 05 00 06 00 00 00 00 00 00 00 FAIL # release"},
        {0.0000004,
         'R',
         {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
         false,
         "0.000000 R 00 00 00 00 00 00 00 00 00 00 FAIL # nothing waiting"},
        {3600.1234567,
         'R',
         {{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0}},
         true,
         "3600.123457 R 10 20 30 40 50 60 70 80 90 A0 # value 0x90 waiting"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTraceLine(c.seconds, c.direction, c.record, c.ok), c.line);
}

// Reads the whole file into one string. A missing file gives an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file already holds a line, and the writer must append after it rather than truncate.
TEST(TraceWriter, AppendsFlushedLinesAfterWhatTheFileHeld) {
    // The process ID in the name keeps concurrent test runs from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("velquor_trace_" + std::to_string(::getpid()) + ".txt");
    { std::ofstream(path) << "earlier run\n"; }
    {
        TraceWriter w(path.string(), TraceWriter::Clock::now());
        ASSERT_TRUE(w.Ok());
        w.Record('W', {{0, 0, 3, 0, 0, 0, 0, 0, 0, 1}}, true);
        w.Record('R', {{5, 0, 3, 0, 0, 0, 0, 0, 0, 1}}, false);
        // Readable before the writer closes: every line is flushed.
        std::istringstream lines(ReadAll(path));
        // Three getline calls are made, one each for the earlier line and the two records.
        std::string first, second, third;
        std::getline(lines, first);
        std::getline(lines, second);
        std::getline(lines, third);
        EXPECT_EQ(first, "earlier run");
        EXPECT_TRUE(second.ends_with(" W 00 00 03 00 00 00 00 00 00 01 # greeting")) << second;
        EXPECT_TRUE(third.ends_with(" R 05 00 03 00 00 00 00 00 00 01 FAIL # board present")) << third;
        // The time is measured from the clock value given to the writer, so it must be small and
        // not negative.
        const double t = std::stod(second.substr(0, second.find(' ')));
        EXPECT_GE(t, 0.0);
        EXPECT_LT(t, 60.0);
        // For "0.000153 W ..." the point is at 1 and the first space at 8, and 8 - 7 = 1, meaning
        // six digits after the point.
        EXPECT_EQ(second.find('.'), second.find(' ') - 7);  // six decimals
    }
    std::filesystem::remove(path);
}

// A path under a directory that does not exist cannot be opened. Ok is false, a reason is given,
// and later records are dropped.
TEST(TraceWriter, FileThatCannotBeOpenedIsReported) {
    TraceWriter w("/nonexistent-dir/velquor/trace.txt", TraceWriter::Clock::now());
    EXPECT_FALSE(w.Ok());
    EXPECT_FALSE(w.OpenError().empty());
    w.Record('W', {}, true);  // ignored, no crash
}

// Three records are written but the callback gets the system's error text once. After that the
// writer reports Stopped and no longer Ok.
TEST(TraceWriter, AFailedWriteIsReportedOnceAndEndsTheTracing) {
    // /dev/full takes the file open and refuses every write with ENOSPC.
    std::vector<std::string> reports;
    TraceWriter w("/dev/full", TraceWriter::Clock::now(),
                  [&reports](const std::string& reason) { reports.push_back(reason); });
    ASSERT_TRUE(w.Ok());
    EXPECT_FALSE(w.Stopped());
    w.Record('W', {{0, 0, 3, 0, 0, 0, 0, 0, 0, 1}}, true);
    w.Record('R', {{5, 0, 3, 0, 0, 0, 0, 0, 0, 1}}, true);
    w.Record('W', {{0, 0, 3, 0, 0, 0, 0, 0, 0, 1}}, true);
    EXPECT_EQ(reports, std::vector<std::string>{"No space left on device"});
    EXPECT_TRUE(w.Stopped());
    EXPECT_FALSE(w.Ok());
}

}  // namespace
