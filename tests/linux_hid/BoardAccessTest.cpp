// Why the board can't be reached: looked up on the simulated platform after
// a lookup, for each arrangement of devices with the board's IDs.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/BoardAccess.h"
#include "device/FindDevice.h"
#include "sim/SimPlatform.h"

namespace {

// One row per arrangement of devices carrying the board's IDs; expectProblem is true only in the
// rows where the locked board is present and no board opens, neither at the lookup nor when the
// reason is asked.
struct Arrangement {
    const char* name;
    bool lockedBoard;        // the board, present but not openable
    bool workingBoard;       // a second board that opens
    bool otherStrings;       // an openable device with the board's IDs and other strings
    bool unlockAfterLookup;  // the locked board opens by the time the reason is asked
    bool expectProblem;
};

class BoardAccessTest : public ::testing::TestWithParam<Arrangement> {};

TEST_P(BoardAccessTest, TellsWhichDeviceWouldNotOpenAndWhy) {
    const Arrangement& a = GetParam();
    auto platform = std::make_shared<sim::SimPlatform>();
    // A device with other IDs, which should never count as a problem or as the board.
    platform->AddForeign("/dev/hidraw0", 0x046D, 0xC52B);
    auto lockedBoard = std::make_shared<sim::SimBoard>();
    std::size_t locked = 0;
    // Added before the locked board so it takes /dev/hidraw1. The expected problem path is still
    // /dev/hidraw2, so an openable device with other strings is never reported.
    if (a.otherStrings) {
        sim::SimInterface other;
        other.path = "/dev/hidraw1";
        other.vendorId = device::BoardVendorId;
        other.productId = device::BoardProductId;
        other.manufacturer = "other@example.org";
        other.product = "Ostrand";
        other.board = std::make_shared<sim::SimBoard>();
        platform->Add(other);
    }
    if (a.lockedBoard) {
        locked = platform->AddBoard(lockedBoard, "/dev/hidraw2");
        platform->Interface(locked).openable = false;
        platform->Interface(locked).openError = "permission denied: install the udev rule, see README";
    }
    if (a.workingBoard) platform->AddBoard(std::make_shared<sim::SimBoard>(), "/dev/hidraw3");

    HIDLibrary<dataexchange_t> lib(platform);
    // The lookup succeeds only with the working board; the device with other strings and the
    // locked one are both passed over.
    EXPECT_EQ(FindDevice(lib), a.workingBoard);
    // Unlocking after the lookup makes the LockedBoardOpensByNow row expect no problem. The reason
    // is therefore taken when asked, not kept from the lookup.
    if (a.unlockAfterLookup) platform->Interface(locked).openable = true;

    const auto problem = FindBoardAccessProblem(lib);
    const std::string hint = BoardAccessHint(lib);
    if (a.expectProblem) {
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->path, "/dev/hidraw2");
        EXPECT_EQ(problem->reason, "permission denied: install the udev rule, see README");
        EXPECT_EQ(hint,
                  "A device with the board's IDs (/dev/hidraw2) cannot be opened: "
                  "permission denied: install the udev rule, see README");
    } else {
        EXPECT_FALSE(problem.has_value());
        EXPECT_EQ(hint, "");
    }
    // Asking sends nothing and leaves no handle open.
    EXPECT_TRUE(lockedBoard->Written().empty());
    EXPECT_EQ(platform->OpenHandles(), 0u);
}

// Row fields in order: locked, working, otherStrings, unlockAfterLookup, expectProblem.
INSTANTIATE_TEST_SUITE_P(Arrangements, BoardAccessTest,
                         ::testing::Values(Arrangement{"LockedBoardAlone", true, false, false, false, true},
                                           Arrangement{"LockedBoardBesideOtherStrings", true, false, true, false, true},
                                           Arrangement{"LockedBoardBesideAWorkingOne", true, true, false, false, false},
                                           Arrangement{"LockedBoardOpensByNow", true, false, false, true, false},
                                           Arrangement{"OnlyOtherStrings", false, false, true, false, false},
                                           Arrangement{"NothingWithTheBoardsIds", false, false, false, false, false},
                                           Arrangement{"WorkingBoard", false, true, false, false, false}),
                         [](const ::testing::TestParamInfo<Arrangement>& info) {
                             // The row's name becomes the test name, so it must stay a plain
                             // identifier and be unique.
                             return std::string(info.param.name);
                         });

TEST(BoardAccessReason, AnUnknownReasonStillSaysTheDeviceWouldNotOpen) {
    auto platform = std::make_shared<sim::SimPlatform>();
    const std::size_t i = platform->AddBoard(std::make_shared<sim::SimBoard>(), "/dev/hidraw5");
    platform->Interface(i).openable = false;
    // An empty reason leaves the hint without the colon and reason, as traced below.
    platform->Interface(i).openError = "";
    HIDLibrary<dataexchange_t> lib(platform);
    EXPECT_FALSE(FindDevice(lib));
    EXPECT_EQ(BoardAccessHint(lib), "A device with the board's IDs (/dev/hidraw5) cannot be opened");
}

}  // namespace
