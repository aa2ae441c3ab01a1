// What the board lookup remembers between calls, and which device the
// guarded exchanges reach, on the simulated platform.

#include <gtest/gtest.h>

#include <chrono>

#include "SimFixture.h"
#include "device/FindDevice.h"
#include "core/Messages.h"

namespace {

using namespace std::chrono_literals;

// A lookup that finds nothing lists twice: its own listing, and once more
// at the first index past the list.
constexpr std::size_t MissListings = 2;

class LookupMemoryTest : public SimLibraryTest {
protected:
    void SetUp() override {
        lib.GuardExchanges(true);
        lib.SetClock([this] { return now; });
        AddForeign(4);
    }

    // A PresencePoll, as the monitor sends it without a lookup.
    bool Probe() {
        dataexchange_t r{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};
        msg::PresencePoll(r);
        return lib.SendRecord(&r);
    }

    std::chrono::steady_clock::time_point now{};
};

TEST_F(LookupMemoryTest, AnIdentifiedBoardCostsNothingUntilADeviceChange) {
    const auto board = AddBoardIds("/dev/hidraw4", ManufacturerText, ProductText);
    ASSERT_TRUE(FindDevice(lib));
    platform->ResetCounters();
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(FindDevice(lib));
    EXPECT_EQ(platform->Enumerations(), 0u);
    EXPECT_EQ(platform->Opens(), 0u);

    // Another device plugged in: the next lookup lists and looks again once.
    AddForeign(1);
    EXPECT_TRUE(FindDevice(lib));
    EXPECT_TRUE(FindDevice(lib));
    EXPECT_EQ(platform->Enumerations(), 1u);
    EXPECT_EQ(lib.CurrentPath, "/dev/hidraw4");

    // Unplugged: the selection goes at once, before any lookup, and nothing
    // is opened for the exchanges that follow.
    platform->Unplug(board);
    platform->ResetCounters();
    EXPECT_FALSE(Probe());
    EXPECT_EQ(lib.CurrentPath, "");
    EXPECT_EQ(platform->Opens(), 0u);
    EXPECT_FALSE(FindDevice(lib));
    EXPECT_EQ(platform->Enumerations(), MissListings);
}

TEST_F(LookupMemoryTest, WithoutABoardTheListIsReadAgainAfterAChangeOrTheTimeout) {
    struct Step {
        const char* what;
        std::chrono::milliseconds advance;
        bool plugSomething;
        bool lists;  // the lookup after this step lists the interfaces
    };
    const Step steps[] = {
        {"first lookup", 0ms, false, true},
        {"right after a miss", 1ms, false, false},
        {"just before the pause ends", 498ms, false, false},
        {"the pause has passed", 1ms, false, true},
        {"a device was plugged in", 10ms, true, true},
        {"nothing changed since", 10ms, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        now += s.advance;
        if (s.plugSomething) AddForeign(1);
        platform->ResetCounters();
        EXPECT_FALSE(FindDevice(lib));
        EXPECT_EQ(platform->Enumerations(), s.lists ? MissListings : 0u);
    }

    // The board plugged in is found by the next lookup, whatever the time.
    AddBoardIds("/dev/hidraw9", ManufacturerText, ProductText);
    EXPECT_TRUE(FindDevice(lib));
}

TEST_F(LookupMemoryTest, APlatformThatDoesNotWatchChecksThePathInstead) {
    platform->SetWatching(false);
    const auto board = AddBoardIds("/dev/hidraw4", ManufacturerText, ProductText);
    ASSERT_TRUE(FindDevice(lib));
    platform->ResetCounters();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(FindDevice(lib));
    EXPECT_EQ(platform->Enumerations(), 0u);
    EXPECT_EQ(platform->Opens(), 0u);
    EXPECT_EQ(platform->PresenceChecks(), 10u);

    platform->Unplug(board);
    EXPECT_FALSE(FindDevice(lib));
    EXPECT_EQ(platform->Enumerations(), MissListings) << "a failed check looks again at once";
    platform->Replug(board);
    now += RelistPause;
    EXPECT_TRUE(FindDevice(lib));
}

TEST_F(LookupMemoryTest, ExchangesReachOnlyTheDeviceTheLookupIdentified) {
    auto gadgetBoard = std::make_shared<sim::SimBoard>();
    auto board = std::make_shared<sim::SimBoard>();
    // A hobby device with the board's IDs and other strings, listed first.
    AddBoardIds("/dev/hidraw2", "hobby", "gadget", gadgetBoard);

    // Nothing found: the walk left the gadget selected, but it gets nothing.
    EXPECT_FALSE(FindDevice(lib));
    EXPECT_EQ(lib.CurrentPath, "/dev/hidraw2");
    EXPECT_FALSE(Probe());
    dataexchange_t reply{};
    EXPECT_FALSE(lib.ReceiveRecord(&reply));
    EXPECT_TRUE(lib.SelectDevice(0));
    EXPECT_FALSE(Probe()) << "selected is not identified";
    EXPECT_TRUE(gadgetBoard->Written().empty());

    // The board plugged in: found and reached; the gadget still gets nothing.
    const auto boardIndex = AddBoardIds("/dev/hidraw5", ManufacturerText, ProductText, board);
    ASSERT_TRUE(FindDevice(lib));
    EXPECT_TRUE(Probe());
    EXPECT_EQ(board->Written().size(), 1u);

    // The board unplugged and its node taken by another gadget: nothing goes
    // there, with or without a lookup.
    platform->Unplug(boardIndex);
    auto thirdBoard = std::make_shared<sim::SimBoard>();
    AddBoardIds("/dev/hidraw5", "hobby", "other gadget", thirdBoard);
    EXPECT_FALSE(Probe());
    EXPECT_FALSE(FindDevice(lib));
    EXPECT_FALSE(Probe());
    EXPECT_TRUE(thirdBoard->Written().empty());
    EXPECT_TRUE(gadgetBoard->Written().empty());
    EXPECT_EQ(board->Written().size(), 1u);
}

TEST_F(LookupMemoryTest, TheIdentifiedBoardStaysOpenBetweenExchanges) {
    auto answers = std::make_shared<sim::SimBoard>();
    const auto board = AddBoardIds("/dev/hidraw4", ManufacturerText, ProductText, answers);
    ASSERT_TRUE(FindDevice(lib));
    platform->ResetCounters();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Probe());
    EXPECT_EQ(platform->Opens(), 1u);
    EXPECT_EQ(platform->OpenHandles(), 1u);

    // Gone and back between two exchanges, unseen (a platform that does not
    // watch): the dead handle is dropped, and as the path now names another
    // plug-in the board is looked up again before anything more is sent.
    platform->SetWatching(false);
    platform->Unplug(board);
    platform->Replug(board);
    EXPECT_FALSE(Probe());
    ASSERT_TRUE(FindDevice(lib));
    EXPECT_TRUE(Probe());
    EXPECT_EQ(answers->Written().size(), 21u);

    // Gone unseen and its node taken by a gadget: nothing reaches the gadget.
    platform->Unplug(board);
    const auto gadget = AddBoardIds("/dev/hidraw4", "hobby", "gadget");
    EXPECT_FALSE(Probe());
    EXPECT_FALSE(Probe());
    EXPECT_EQ(platform->Interface(gadget).reports, 0u);
    platform->Unplug(gadget);
    platform->Replug(board);
    now += RelistPause;
    ASSERT_TRUE(FindDevice(lib));

    // Forgotten with the board (a remove event): closed.
    platform->SetWatching(true);
    platform->Unplug(board);
    EXPECT_FALSE(Probe());
    EXPECT_EQ(platform->OpenHandles(), 0u);
}

TEST_F(LookupMemoryTest, UnguardedLibraryExchangesWithWhateverIsSelected) {
    // The raw library (its own tests, the benchmarks' floors) is not guarded.
    HIDLibrary<dataexchange_t> raw{platform};
    auto gadgetBoard = std::make_shared<sim::SimBoard>();
    AddBoardIds("/dev/hidraw2", "hobby", "gadget", gadgetBoard);
    ASSERT_TRUE(raw.SelectDevice(0));
    dataexchange_t r{};
    EXPECT_TRUE(raw.SendRecord(&r));
    EXPECT_EQ(gadgetBoard->Written().size(), 1u);
}

}  // namespace
