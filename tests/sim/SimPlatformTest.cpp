/*
 * Checks the simulated HID platform that the device layer runs against: interfaces go in as
 * foreign devices, as boards or as bare entries, and are listed by path, opened into handles and
 * driven through feature reports and wide-string queries. Each test builds a SimPlatform, opens a
 * handle from a path, calls through it and closes it, and some check the open and enumeration
 * counters afterwards. Fault flags on an interface, reached through Interface(index), fail the
 * matching call while the other calls still succeed. Unplug and Replug show that a handle opened
 * before an unplug stays dead even once the device is back.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "sim/SimPlatform.h"

namespace {

using sim::SimBoard;
using sim::SimInterface;
using sim::SimPlatform;

// Shared 11-byte buffer for tests that only care whether a feature call succeeds; its first byte
// stays 0, the report id the platform accepts.
unsigned char Report[11] = {};

// An interface whose path query fails is still listed, under the empty path, in the order it was
// added; the empty path is never taken for a board.
TEST(SimPlatform, ListsPresentInterfacesWithEmptyPathWhenItsQueryFails) {
    SimPlatform p;
    p.AddForeign("/dev/hidraw0", 0x046D, 0xC31C);
    const auto board = p.AddBoard(std::make_shared<SimBoard>(), "/dev/hidraw1");
    SimInterface broken;
    broken.path = "/dev/hidraw2";
    broken.pathQueryFails = true;
    p.Add(broken);

    EXPECT_EQ(p.ListInterfaces(), (std::vector<std::string>{"/dev/hidraw0", "/dev/hidraw1", ""}));
    EXPECT_TRUE(p.CarriesBoardIds("/dev/hidraw1"));
    EXPECT_FALSE(p.CarriesBoardIds("/dev/hidraw0"));
    EXPECT_FALSE(p.CarriesBoardIds(""));
    // Unplugging removes only the board's path from the list; the foreign and broken entries keep
    // their order.
    p.Unplug(board);
    EXPECT_EQ(p.ListInterfaces(), (std::vector<std::string>{"/dev/hidraw0", ""}));
    EXPECT_FALSE(p.CarriesBoardIds("/dev/hidraw1"));
    // Each ListInterfaces call counts as one enumeration, and this test lists twice.
    EXPECT_EQ(p.Enumerations(), 2u);
}

TEST(SimPlatform, OpenFailsForAbsentOrUnopenableInterfacesWithAReason) {
    SimPlatform p;
    const auto board = p.AddBoard(std::make_shared<SimBoard>(), "/dev/hidraw1");
    // The empty path fails without the error checked; the absent path then sets "no such device".
    EXPECT_EQ(p.Open(""), nullptr);
    EXPECT_EQ(p.Open("/dev/hidraw9"), nullptr);
    EXPECT_EQ(p.LastOpenError(), "no such device");
    // The interface stays listed but refuses to open, which reports as a permission error instead
    // of an absent device.
    p.Interface(board).openable = false;
    EXPECT_EQ(p.Open("/dev/hidraw1"), nullptr);
    EXPECT_EQ(p.LastOpenError(), "permission denied");
    p.Interface(board).openable = true;
    device::HidHandle h = p.Open("/dev/hidraw1");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(p.LastOpenError(), "");
    // Every Open call counts, failed or not: the empty path, the absent path, the refused one and
    // the successful one make 4.
    EXPECT_EQ(p.Opens(), 4u);
    EXPECT_EQ(p.OpenHandles(), 1u);
    p.Close(h);
    p.Close(h);  // a second close is harmless
    EXPECT_EQ(p.OpenHandles(), 0u);
}

// Buffer sizes are passed in bytes with sizeof, and the platform copies as many wide characters as
// fit, with room for the terminator.
TEST(SimPlatform, StringsAreWideTextBoundedByTheBuffer) {
    SimPlatform p;
    p.AddBoard(std::make_shared<SimBoard>(), "/dev/hidraw1");
    device::HidHandle h = p.Open("/dev/hidraw1");
    wchar_t big[64];
    ASSERT_TRUE(p.ManufacturerString(h, big, sizeof big));
    EXPECT_STREQ(big, L"velquor@example.org");
    ASSERT_TRUE(p.ProductString(h, big, sizeof big));
    EXPECT_STREQ(big, L"Ostrand");
    // Prefilled with 'x' so the test shows the terminator is written by the call and not left
    // over.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    ASSERT_TRUE(p.ProductString(h, small, sizeof small));
    // sizeof small covers four wide characters, so three characters of the product name and the
    // terminator fit.
    EXPECT_STREQ(small, L"Ost") << "truncated and terminated";
    // A zero-byte buffer has no room even for the terminator, so the call fails.
    EXPECT_FALSE(p.ProductString(h, small, 0));
    p.Close(h);
}

// A feature report is accepted only at exactly 11 bytes with report id 0; refused calls never
// reach the board, as the empty Written() list shows.
TEST(SimPlatform, FeatureReportsNeedElevenBytesAndReportIdZero) {
    SimPlatform p;
    auto board = std::make_shared<SimBoard>();
    p.AddBoard(board, "/dev/hidraw1");
    device::HidHandle h = p.Open("/dev/hidraw1");
    unsigned char report[12] = {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xEE};
    EXPECT_FALSE(p.SetFeature(h, report, 10));
    EXPECT_FALSE(p.SetFeature(h, report, 12));
    report[0] = 1;
    EXPECT_FALSE(p.SetFeature(h, report, 11));
    EXPECT_TRUE(board->Written().empty());
    report[0] = 0;
    ASSERT_TRUE(p.SetFeature(h, report, 11));
    ASSERT_EQ(board->Written().size(), 1u);
    // The board records the report without its id byte: Written()[0][0] is report[1] (5) and index
    // 9 is report[10] (1).
    EXPECT_EQ(board->Written()[0][0], 5);
    EXPECT_EQ(board->Written()[0][9], 1);

    unsigned char in[11] = {};
    // A read comes back with id 0 in byte 0, followed by the board's record.
    ASSERT_TRUE(p.GetFeature(h, in, 11));
    EXPECT_EQ(in[0], 0);
    EXPECT_EQ(in[1], 5);
    EXPECT_EQ(in[10], 1) << "present after a presence poll";
    p.Close(h);
}

TEST(SimPlatform, FaultFlagsFailTheirCalls) {
    SimPlatform p;
    auto board = std::make_shared<SimBoard>();
    const auto i = p.AddBoard(board, "/dev/hidraw1");
    device::HidHandle h = p.Open("/dev/hidraw1");
    p.Interface(i).failGetFeature = true;
    // failGetFeature blocks only reads; the write on the next line still goes through.
    EXPECT_FALSE(p.GetFeature(h, Report, 11));
    EXPECT_TRUE(p.SetFeature(h, Report, 11));
    p.Interface(i).failGetFeature = false;
    p.Interface(i).failSetFeature = true;
    EXPECT_FALSE(p.SetFeature(h, Report, 11));
    EXPECT_TRUE(p.GetFeature(h, Report, 11));
    p.Close(h);

    // A device with no board behind it answers nothing.
    SimInterface mute;
    mute.path = "/dev/hidraw2";
    // Opening a bare interface succeeds, so the failures below come from the missing board and not
    // from the handle.
    p.Add(mute);
    h = p.Open("/dev/hidraw2");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(p.SetFeature(h, Report, 11));
    EXPECT_FALSE(p.GetFeature(h, Report, 11));
    p.Close(h);
}

// A handle opened before an unplug is tied to that plug-in: replugging the same interface revives
// only handles opened afterwards.
TEST(SimPlatform, HandleOfAnUnpluggedInterfaceStaysDeadAfterReplug) {
    SimPlatform p;
    const auto i = p.AddBoard(std::make_shared<SimBoard>(), "/dev/hidraw1");
    device::HidHandle old = p.Open("/dev/hidraw1");
    p.Unplug(i);
    wchar_t text[16];
    EXPECT_FALSE(p.SetFeature(old, Report, 11));
    EXPECT_FALSE(p.GetFeature(old, Report, 11));
    EXPECT_FALSE(p.ManufacturerString(old, text, sizeof text));
    // While unplugged, the path cannot be opened at all.
    EXPECT_EQ(p.Open("/dev/hidraw1"), nullptr);
    p.Replug(i);
    EXPECT_FALSE(p.SetFeature(old, Report, 11));
    device::HidHandle fresh = p.Open("/dev/hidraw1");
    EXPECT_TRUE(p.SetFeature(fresh, Report, 11));
    // Closing the dead handle still releases it, so the open count drops to zero.
    p.Close(old);
    p.Close(fresh);
    EXPECT_EQ(p.OpenHandles(), 0u);
}

// The demo setup must list more than one interface, exactly one of them carrying board ids, with
// both memories preloaded.
TEST(SimPlatform, DemoSetupHasForeignInterfacesAndOneBoard) {
    const sim::DemoSetup demo = sim::MakeDemoSetup();
    ASSERT_TRUE(demo.platform && demo.board);
    const auto paths = demo.platform->ListInterfaces();
    int boards = 0;
    for (const auto& path : paths) boards += demo.platform->CarriesBoardIds(path) ? 1 : 0;
    EXPECT_GT(paths.size(), 1u);
    EXPECT_EQ(boards, 1);
    EXPECT_EQ(demo.board->SpiMemory()[0x42], 0x42);
    EXPECT_EQ(demo.board->EepromMemory()[0], 'H');
}

}  // namespace
