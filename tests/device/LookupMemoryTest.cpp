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

// Hotplug events that never arrive (dropped) or that the monitor lost (an
// overflowed queue): the board goes, a gadget with its IDs and other strings
// takes its node, and later the board comes back on another node.
TEST_F(LookupMemoryTest, WithHotplugEventsLostNoRecordReachesADeviceThatTookTheNode) {
    enum class Loss { Dropped, Overflowed };
    for (const Loss loss : {Loss::Dropped, Loss::Overflowed}) {
        SCOPED_TRACE(loss == Loss::Dropped ? "dropped" : "overflowed");
        platform = std::make_shared<sim::SimPlatform>();
        lib.UsePlatform(platform);
        auto answers = std::make_shared<sim::SimBoard>();
        const auto board = AddBoardIds("/dev/hidraw4", ManufacturerText, ProductText, answers);
        ASSERT_TRUE(FindDevice(lib));
        ASSERT_TRUE(Probe());  // the handle is kept from here on
        const unsigned long identified = lib.Identifications();

        platform->SetDroppingChanges(true);
        platform->Unplug(board);
        auto gadgetBoard = std::make_shared<sim::SimBoard>();
        const auto gadget = AddBoardIds("/dev/hidraw4", "hobby", "gadget", gadgetBoard);
        platform->SetDroppingChanges(false);
        if (loss == Loss::Overflowed) platform->LoseChanges();

        for (int i = 0; i < 5; ++i) {
            FindDevice(lib);
            Probe();
            dataexchange_t reply{};
            lib.ReceiveRecord(&reply);
            now += RelistPause;
        }
        EXPECT_FALSE(FindDevice(lib));
        EXPECT_EQ(platform->Interface(gadget).reports, 0u);
        EXPECT_TRUE(gadgetBoard->Written().empty());

        // Back on a node of its own, unannounced: found, as a new plug-in.
        platform->SetDroppingChanges(true);
        platform->Replug(board);
        platform->Interface(board).path = "/dev/hidraw6";
        now += RelistPause;
        ASSERT_TRUE(FindDevice(lib));
        EXPECT_EQ(lib.CurrentPath, "/dev/hidraw6");
        EXPECT_TRUE(Probe());
        EXPECT_GT(lib.Identifications(), identified);
        EXPECT_EQ(platform->Interface(gadget).reports, 0u);
        platform->SetDroppingChanges(false);
    }
}

// The identification count tells a caller when the board it configured may
// have lost its settings: every time the board went and came back, however
// that was seen, and never for a change elsewhere or a failed exchange.
TEST_F(LookupMemoryTest, TheBoardCountsAsNewlyIdentifiedExactlyWhenItCameBack) {
    struct Case {
        const char* what;
        bool watching;
        bool dropChanges;
        bool replug;  // else another device comes and a read fails once
    };
    const Case cases[] = {
        {"replug, events seen", true, false, true},
        {"replug, events dropped", true, true, true},
        {"replug, platform does not watch", false, false, true},
        {"unrelated change and a failed read", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform = std::make_shared<sim::SimPlatform>();
        platform->SetWatching(c.watching);
        lib.UsePlatform(platform);
        const auto board = AddBoardIds("/dev/hidraw4", ManufacturerText, ProductText);
        ASSERT_TRUE(FindDevice(lib));
        ASSERT_TRUE(Probe());
        const unsigned long before = lib.Identifications();
        platform->SetDroppingChanges(c.dropChanges);
        if (c.replug) {
            platform->Unplug(board);
            platform->Replug(board);
        } else {
            AddForeign(1);
            platform->Interface(board).failGetFeature = true;
            dataexchange_t reply{};
            EXPECT_FALSE(lib.ReceiveRecord(&reply));
            platform->Interface(board).failGetFeature = false;
        }
        // The next exchange, or the lookup after it, finds out.
        Probe();
        now += RelistPause;
        ASSERT_TRUE(FindDevice(lib));
        EXPECT_TRUE(Probe());
        EXPECT_EQ(lib.Identifications(), before + (c.replug ? 1u : 0u));
    }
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
