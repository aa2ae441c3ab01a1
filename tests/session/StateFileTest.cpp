// The simulated board's state file across runs of a program (the start-up
// the window, velquor-cli and Python share): each 24-series part keeps its
// contents whichever part a run puts on the bus, one program at a time works
// on a file, a run that only reads leaves the file alone, and a failed write
// leaves nothing beside it.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/HIDLibrary.h"
#include "session/StartUp.h"
#include "sim/SimState.h"

namespace {

namespace fs = std::filesystem;

class StateFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-simstate-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        state = (dir / "state.txt").string();
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    // One program run on the state file: the board as the run begins is
    // handed to `run`, then the run ends. Messages go to `reports`.
    std::unique_ptr<session::StartUp> Start(const std::string& part, std::vector<std::string>& messages) {
        session::StartOptions options;
        options.simulate = true;
        options.simEeprom = part;
        options.simState = state;
        try {
            return std::make_unique<session::StartUp>(options,
                                                      [&messages](const std::string& m) { messages.push_back(m); });
        } catch (const session::StartError& e) {
            messages.push_back(e.what());
            return nullptr;
        }
    }

    bool Run(const std::string& part, const std::function<void(sim::SimBoard&)>& run) {
        const std::unique_ptr<session::StartUp> program = Start(part, reports);
        if (!program) return false;
        run(*program->Demo().board);
        return program->Finish(lib);
    }

    static std::string Read(const std::string& file) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir;
    std::string state;
    std::vector<std::string> reports;
    HIDLibrary<dataexchange_t> lib{std::make_shared<sim::SimPlatform>()};
};

// A run puts a part on the bus (or leaves the one the file has), checks a
// byte of it and may write one.
TEST_F(StateFile, EveryPartKeepsItsContentsWhicheverPartARunChooses) {
    struct Step {
        const char* part;  // --sim-eeprom; empty: the part the file has
        const char* expectPart;
        unsigned offset;
        int expect;  // the byte found at offset
        std::optional<std::uint8_t> write;
    };
    const Step steps[] = {
        {"24C256", "24C256", 0x1234, 0xFF, 0xAB},
        {"24C02", "24C02", 0x10, 0xFF, 0x5A},    // another part: fresh, the 24C256 kept aside
        {"24C256", "24C256", 0x1234, 0xAB, {}},  // back with its own contents
        {"24C02", "24C02", 0x10, 0x5A, {}},
        {"", "24C02", 0x10, 0x5A, 0x5B},     // no choice: the part the file has
        {"24C16", "24C16", 0x10, 0xFF, {}},  // a 24C16 answers on 0x50-0x57
        {"24C256", "24C256", 0x1234, 0xAB, {}},
        {"24C02", "24C02", 0x10, 0x5B, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.part) + " at " + std::to_string(s.offset));
        const bool ok = Run(s.part, [&](sim::SimBoard& board) {
            sim::SimSerialEeprom* e = board.SerialEepromAt(0x50);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Part().name, s.expectPart);
            EXPECT_EQ(e->Memory()[s.offset], s.expect);
            if (s.write) e->Memory()[s.offset] = *s.write;
        });
        EXPECT_TRUE(ok);
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(StateFile, OneProgramAtATimeWorksOnAStateFile) {
    const std::unique_ptr<session::StartUp> window = Start("24C02", reports);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(fs::exists(state + ".lock"));

    // A second program on the same file is refused and says why.
    std::vector<std::string> refused;
    EXPECT_EQ(Start("", refused), nullptr);
    ASSERT_EQ(refused.size(), 1u);
#ifdef _WIN32
    const std::string holder;
#else
    const std::string holder = " (process " + std::to_string(::getpid()) + ")";
#endif
    EXPECT_EQ(refused[0], "simulation state '" + state + "' is in use by another program" + holder +
                              "; end that program first or use another state file");

    window->Demo().board->SerialEepromAt(0x50)->Memory()[0] = 0x42;
    EXPECT_TRUE(window->Finish(lib));
    EXPECT_FALSE(fs::exists(state + ".lock")) << "the lock goes with the program";

    // Free again, and the window's write is there.
    EXPECT_TRUE(Run("", [](sim::SimBoard& board) { EXPECT_EQ(board.SerialEepromAt(0x50)->Memory()[0], 0x42); }));
    EXPECT_TRUE(reports.empty());
}

// Reading the memories and the clock changes nothing worth writing: the
// file is not written again, so a read-only folder is no obstacle.
TEST_F(StateFile, ARunThatOnlyReadsLeavesTheFileAlone) {
    ASSERT_TRUE(Run("24C02", [](sim::SimBoard& board) { board.SerialEepromAt(0x50)->Memory()[3] = 7; }));
#ifndef _WIN32
    struct stat before {};
    ASSERT_EQ(::stat(state.c_str(), &before), 0);
#endif
    const std::string text = Read(state);

    const auto readEverything = [](sim::SimBoard& board) {
        EXPECT_EQ(board.SerialEepromAt(0x50)->Memory()[3], 7);
        // The clock read as a read transfer does: registers latched and read.
        sim::SimClock& clock = board.Clock();
        clock.BeginWrite();
        clock.WriteByte(0);
        clock.BeginRead();
        for (int i = 0; i < 8; ++i) static_cast<void>(clock.ReadByte());
        clock.EndTransfer();
    };
    ASSERT_TRUE(Run("24C02", readEverything));
    EXPECT_EQ(Read(state), text);
#ifdef _WIN32
    GTEST_SKIP() << "the read-only folder is checked on POSIX systems";
#else
    struct stat after {};
    ASSERT_EQ(::stat(state.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was written again";

    if (::geteuid() == 0) GTEST_SKIP() << "a read-only folder does not stop root";
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_TRUE(Run("24C02", readEverything));
    EXPECT_TRUE(reports.empty()) << reports.front();
    // A change cannot be kept there, and says so.
    EXPECT_FALSE(Run("24C02", [](sim::SimBoard& board) { board.SerialEepromAt(0x50)->Memory()[3] = 8; }));
    EXPECT_EQ(reports.size(), 1u);
#endif
}

TEST_F(StateFile, AFailedWriteLeavesThePreviousStateAndNothingBesideIt) {
    sim::SimBoard board;
    const std::string target = (dir / "taken").string();
    fs::create_directories(target);  // a folder where the file should go: the rename fails
    EXPECT_THROW(sim::SaveSimState(board, target), std::runtime_error);
    EXPECT_FALSE(fs::exists(target + ".tmp"));

    sim::SaveSimState(board, state);
    const std::string text = Read(state);
    EXPECT_THROW(sim::WriteSimState("x", (dir / "missing" / "state.txt").string()), std::runtime_error);
    EXPECT_EQ(Read(state), text);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A halted clock stays halted at its time from one run to the next; a
// running one keeps its offset from the host's time.
TEST_F(StateFile, TheClockKeepsItsSettingAndItsHalt) {
    const std::array<std::uint8_t, 7> halted{0x80 | 0x12, 0x34, 0x05, 0x02, 0x29, 0x02, 0x40};
    ASSERT_TRUE(Run("", [&](sim::SimBoard& board) { board.Clock().Halt(halted); }));
    ASSERT_TRUE(Run("", [&](sim::SimBoard& board) {
        EXPECT_TRUE(board.Clock().Halted());
        EXPECT_EQ(board.Clock().TimeRegisters(), halted);
        // Cleared: the clock runs again.
        board.Clock().BeginWrite();
        board.Clock().WriteByte(0);
        board.Clock().WriteByte(0x12);
        board.Clock().EndTransfer();
    }));
    ASSERT_TRUE(Run("", [&](sim::SimBoard& board) {
        EXPECT_FALSE(board.Clock().Halted());
        EXPECT_EQ(board.Clock().TimeRegisters()[6], 0x40) << "the year set while halted";
    }));
    std::ofstream(state, std::ios::trunc)
        << "velquor-sim-state 1\nclock 0 0 " << std::string(128, '0') << " stopped 00000000000000\n";
    sim::SimBoard board;
    EXPECT_THROW(sim::LoadSimState(board, state), std::runtime_error);
    EXPECT_TRUE(reports.empty());
}

TEST_F(StateFile, BrokenSpareLinesAreRefused) {
    const std::string head = "velquor-sim-state 1\n";
    const std::string fresh(256 * 2, 'f');
    const struct {
        std::string line;
        std::string error;
    } cases[] = {
        {"spare 24C99 " + fresh, "simulation state: a broken spare line"},
        {"spare 24C02", "simulation state: a broken spare line"},
        {"spare 24C02 " + fresh.substr(2), "simulation state: the spare 24C02 has the wrong length"},
        {"spare 24C02 zz" + fresh.substr(2), "simulation state: the spare 24C02 is not hex"},
    };
    for (const auto& c : cases) {
        std::ofstream(state, std::ios::trunc) << head << c.line << '\n';
        sim::SimBoard board;
        try {
            sim::LoadSimState(board, state);
            ADD_FAILURE() << c.line.substr(0, 20) << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    std::ofstream(state, std::ios::trunc) << head << "spare 24C02 " << std::string(256 * 2, '1') << '\n';
    sim::SimBoard board;
    ASSERT_TRUE(sim::LoadSimState(board, state));
    ASSERT_EQ(board.SpareEeproms().count("24C02"), 1u);
    EXPECT_EQ(board.SpareEeproms()["24C02"][255], 0x11);
}

}  // namespace
