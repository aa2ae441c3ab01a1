// The real program on the Linux HID path: the velquor binary without
// --simulate, started under the mocked kernel with --trace, followed through
// its trace file while the board is plugged, unplugged and plugged again.

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MockHidBus.h"
#include "PreloadedProcess.h"

namespace mockhid {
namespace {

// One record of the trace: direction, the ten bytes, and the call's result.
struct TraceRecord {
    char direction = 0;  // 'W' written (SendRecord), 'R' read (ReceiveRecord)
    std::vector<unsigned> bytes;
    bool ok = false;
};

bool IsHexByte(const std::string& s) {
    return s.size() == 2 && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Reads a line of the trace: "<seconds> <W|R> <ten hex bytes>", then
// " FAIL" when the call failed, then " # " and the record in words.
std::optional<TraceRecord> ParseTraceLine(const std::string& line) {
    std::istringstream in(line.substr(0, line.find(" # ")));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() != 12 && words.size() != 13) return std::nullopt;
    if (words[1] != "W" && words[1] != "R") return std::nullopt;
    TraceRecord r;
    r.direction = words[1][0];
    for (std::size_t i = 2; i < 12; ++i) {
        if (!IsHexByte(words[i])) return std::nullopt;
        r.bytes.push_back(static_cast<unsigned>(std::stoul(words[i], nullptr, 16)));
    }
    if (words.size() == 13 && words[12] != "FAIL") return std::nullopt;
    r.ok = words.size() == 12;
    return r;
}

bool IsProbeReply(const TraceRecord& r) { return r.direction == 'R'; }
bool IsIndicatorStep(const TraceRecord& r, unsigned step) {
    // Indicator: byte 0 = 5, byte 1 = 0, byte 2 = step, bytes 3-8 = 0, and
    // byte 9 still the non-zero value that marked the board present.
    if (r.direction != 'W' || r.bytes[0] != 5 || r.bytes[1] != 0 || r.bytes[2] != step || r.bytes[9] == 0) return false;
    for (int i = 3; i <= 8; ++i)
        if (r.bytes[i] != 0) return false;
    return true;
}

class WholeProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/velquor-trace-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        traceDir = dir;
        tracePath = traceDir + "/trace.txt";
    }
    void TearDown() override {
        program.reset();
        if (HasFailure()) {  // the program's side of the story
            std::ifstream in(tracePath);
            std::cerr << "--- trace " << tracePath << "\n" << in.rdbuf() << "--- end of trace\n";
        }
        std::remove(tracePath.c_str());
        ::rmdir(traceDir.c_str());
    }

    std::vector<TraceRecord> ReadTrace() {
        std::vector<TraceRecord> records;
        std::ifstream in(tracePath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        // Only whole lines: one still being written is read next time.
        std::size_t start = 0, eol;
        while ((eol = all.find('\n', start)) != std::string::npos) {
            if (auto r = ParseTraceLine(all.substr(start, eol - start))) records.push_back(*r);
            start = eol + 1;
        }
        return records;
    }

    // Polls the trace until pred holds for the records from index `from`
    // on; returns the index just past the record that made it hold.
    std::size_t WaitForTrace(
        std::size_t from, const std::string& what,
        const std::function<std::optional<std::size_t>(const std::vector<TraceRecord>&, std::size_t)>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<TraceRecord> records = ReadTrace();
            if (auto at = pred(records, from)) return *at;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the trace never showed " << what;
        return from;
    }

    MockHidBus bus;
    std::unique_ptr<PreloadedProcess> program;
    std::string traceDir, tracePath;
};

// The first index at or after from where the n-th record satisfying f is.
std::optional<std::size_t> NthMatch(const std::vector<TraceRecord>& r, std::size_t from, int n,
                                    const std::function<bool(const TraceRecord&)>& f) {
    for (std::size_t i = from; i < r.size(); ++i)
        if (f(r[i]) && --n == 0) return i + 1;
    return std::nullopt;
}

TEST_F(WholeProgramTest, ConnectsLosesAndRefindsTheBoardThroughHidraw) {
    bus.Plug(ForeignDevice(0x04D9, 0x1702, "Acme", "Keyboard", KeyboardReportDescriptor()));
    bus.Plug(ForeignDevice(0x1A2C, 0x2124, "Acme", "Media Keyboard", KeyboardWithMediaKeysReportDescriptor()));
    DeviceSpec plug;
    plug.board = std::make_shared<sim::SimBoard>();
    const int board = bus.Plug(plug);

    program = std::make_unique<PreloadedProcess>(VELQUOR_PROGRAM, std::vector<std::string>{"--trace", tracePath},
                                                 std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});

    // Tick 1's lookup finds the board and its probe, made first, is
    // answered: "Device Connected" and indicator step 0 right after it.
    std::size_t at = WaitForTrace(0, "indicator step 0", [](const auto& r, std::size_t from) {
        return NthMatch(r, from, 1, [](const TraceRecord& t) { return IsIndicatorStep(t, 0); });
    });
    {
        const std::vector<TraceRecord> r = ReadTrace();
        ASSERT_GE(at, 2u);
        int replies = 0;
        for (std::size_t i = 0; i + 1 < at; ++i) replies += IsProbeReply(r[i]) ? 1 : 0;
        EXPECT_EQ(replies, 1) << "Device Connected at the first tick";
        EXPECT_TRUE(IsProbeReply(r[at - 2]) && r[at - 2].ok && r[at - 2].bytes[9] != 0);
    }
    bus.WithBoard(board, [](sim::SimBoard& b) { EXPECT_GE(b.LastIndicatorStep(), 0); });

    // Unplugged: the probes fail; the second failing probe's tick already
    // ran with byte 9 clear, that is with "No Device".
    bus.Unplug(board);
    const std::size_t unplugged = ReadTrace().size();
    at = WaitForTrace(unplugged, "two failing probes after the unplug", [](const auto& r, std::size_t from) {
        return NthMatch(r, from, 2, [](const TraceRecord& t) { return t.direction == 'R' && !t.ok; });
    });
    {
        // From the first failing probe on, none succeeds and byte 9 stays 0.
        const std::vector<TraceRecord> r = ReadTrace();
        bool failing = false;
        for (std::size_t i = unplugged; i < at; ++i)
            if (r[i].direction == 'R') {
                failing = failing || !r[i].ok;
                if (!failing) continue;
                EXPECT_FALSE(r[i].ok);
                EXPECT_EQ(r[i].bytes[9], 0u);
            }
    }

    // Plugged in again: the lookup of the next tick finds it; that tick is
    // "Device Connected" with step 0 again, and its probe is answered.
    const std::size_t replugged = ReadTrace().size();
    bus.Replug(board);
    at = WaitForTrace(replugged, "indicator step 0 and a successful probe after the replug",
                      [](const auto& r, std::size_t from) -> std::optional<std::size_t> {
                          const auto step0 =
                              NthMatch(r, from, 1, [](const TraceRecord& t) { return IsIndicatorStep(t, 0); });
                          if (!step0) return std::nullopt;
                          return NthMatch(r, *step0, 1, [](const TraceRecord& t) {
                              return t.direction == 'R' && t.ok && t.bytes[9] != 0;
                          });
                      });
    EXPECT_GT(at, replugged);
    // The board itself saw step 0 written again after the replug.
    bool sawStep0 = false;
    for (const FeatureCall& c : bus.FeatureCalls(board))
        if (c.set && c.data.size() == 11 && c.data[1] == 5 && c.data[3] == 0 && c.data[10] != 0) sawStep0 = true;
    EXPECT_TRUE(sawStep0);

    program->Terminate();
}

// Open descriptors of a process (sockets, ptys and files alike).
int OpenDescriptorsOf(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

int ProgramChurnCycles() {
    const char* text = std::getenv("VELQUOR_PROGRAM_CHURN_CYCLES");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 0 ? n : 12;
}

// The board unplugged and plugged again while the program runs: a foreign
// device appears on the node it freed (one with the board's IDs and other
// strings, or a keyboard, in turn), the board comes back on the other's
// number, at a different point of the monitor's half second each time. The
// program stays alive, finds every replug, sends nothing to the others, and
// its descriptors stay flat.
TEST_F(WholeProgramTest, SurvivesUnplugChurnWithDescriptorsFlat) {
    bus.Plug(ForeignDevice(0x04D9, 0x1702, "Acme", "Keyboard", KeyboardReportDescriptor()));
    bus.Plug(ForeignDevice(0x1A2C, 0x2124, "Acme", "Media Keyboard", KeyboardWithMediaKeysReportDescriptor()));
    DeviceSpec plug;
    plug.board = std::make_shared<sim::SimBoard>();
    const int board = bus.Plug(plug);
    DeviceSpec gadgetSpec = ForeignDevice(0x16C0, 0x05DC, "maker@example.net", "Gadget", BoardReportDescriptor());
    gadgetSpec.board = std::make_shared<sim::SimBoard>();
    int waiting = bus.Plug(gadgetSpec);
    int plugged = bus.Plug(ForeignDevice(0x046D, 0xC31C, "Acme", "Office Keyboard", KeyboardReportDescriptor()));
    bus.Unplug(waiting);
    const int gadgets[] = {waiting, plugged};

    program = std::make_unique<PreloadedProcess>(VELQUOR_PROGRAM, std::vector<std::string>{"--trace", tracePath},
                                                 std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
    const auto answered = [](const auto& r, std::size_t from) -> std::optional<std::size_t> {
        const auto step0 = NthMatch(r, from, 1, [](const TraceRecord& t) { return IsIndicatorStep(t, 0); });
        if (!step0) return std::nullopt;
        return NthMatch(r, *step0, 1,
                        [](const TraceRecord& t) { return t.direction == 'R' && t.ok && t.bytes[9] != 0; });
    };
    WaitForTrace(0, "the board found", answered);
    ASSERT_FALSE(HasFailure());

    const int cycles = ProgramChurnCycles();
    int atStart = -1, most = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        if (cycle == std::min(2, cycles - 1)) atStart = OpenDescriptorsOf(program->Pid());
        most = std::max(most, OpenDescriptorsOf(program->Pid()));
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * cycle % 500));
        const std::string oldNode = bus.Node(board);
        bus.Unplug(board);
        bus.Replug(waiting);
        ASSERT_EQ(bus.Node(waiting), oldNode);
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + cycle % 40));
        bus.Unplug(plugged);
        bus.Replug(board);
        bus.ClearFeatureCalls(board);
        std::swap(waiting, plugged);
        // Found again: the board on its new node answers the program's probe
        // (records go only to the board the lookup identified).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto probed = [&] {
            for (const FeatureCall& c : bus.FeatureCalls(board))
                if (!c.set && c.data.size() == 11 && c.data[10] != 0) return true;
            return false;
        };
        while (!probed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(probed()) << "the board on " << bus.Node(board) << " was not found again";
        ASSERT_EQ(::kill(program->Pid(), 0), 0) << "the program ended";
    }
    const int atEnd = OpenDescriptorsOf(program->Pid());
    for (const int g : gadgets) EXPECT_TRUE(bus.FeatureCalls(g).empty()) << "a record reached " << bus.Node(g);
    EXPECT_LE(atEnd, atStart + 4);
    EXPECT_LE(most, atStart + 8);
    std::cout << "program churn: " << cycles << " cycles; open descriptors at start " << atStart << ", at end " << atEnd
              << ", most " << most << "\n";
    // Still running: ended by the SIGTERM sent now, not by a fault before it.
    const int status = program->Terminate();
    EXPECT_TRUE(status == 0 || (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)) << "wait status " << status;
}

TEST(TraceLineParser, ReadsTheRecordAndTheResult) {
    const auto r = ParseTraceLine("0.500153 W 05 00 03 00 00 00 00 00 00 01 # presence poll, indicator step 3");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->direction, 'W');
    EXPECT_EQ(r->bytes, (std::vector<unsigned>{5, 0, 3, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(r->ok);
    const auto f = ParseTraceLine("1.000002 R 05 00 03 00 00 00 00 00 00 0A FAIL # board present");
    ASSERT_TRUE(f.has_value());
    EXPECT_FALSE(f->ok);
    EXPECT_EQ(f->bytes[9], 10u);
    EXPECT_FALSE(ParseTraceLine("1.0 R 05 00 03").has_value());
    EXPECT_FALSE(ParseTraceLine("1.0 X 05 00 03 00 00 00 00 00 00 0A").has_value());
}

}  // namespace
}  // namespace mockhid
