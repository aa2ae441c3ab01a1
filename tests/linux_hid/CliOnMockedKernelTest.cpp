// velquor-cli on the Linux HID path: the program without --simulate, under
// the mocked kernel, lists the board and a node it may not open, and runs I2C
// transactions through hidapi on the board's hidraw node.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MockHidBus.h"
#include "UserCommand.h"

namespace mockhid {
namespace {

using Outcome = CommandOutcome;

Outcome RunCli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VELQUOR_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunAsUser({}, argv, 60);
}

TEST(CliOnMockedKernel, ListsTheBoardAndWhyAnotherNodeWontOpenThenRunsI2c) {
    MockHidBus bus;
    bus.Plug(ForeignDevice(0x04D9, 0x1702, "Acme", "Keyboard", KeyboardReportDescriptor()));
    DeviceSpec locked;
    locked.refusesOpen = true;
    const int lockedId = bus.Plug(locked);
    DeviceSpec plug;
    plug.board = std::make_shared<sim::SimBoard>();
    const int board = bus.Plug(plug);

    const Outcome list = RunCli({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find(bus.Node(board) + "\tboard\tvelquor@example.org Ostrand\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(bus.Node(lockedId) +
                            "\tcannot be opened: permission denied: install the udev rule, see README\n"),
              std::string::npos)
        << list.out;

    const Outcome i2c = RunCli({"i2c", "A50 M20 D41 42", "A50 M20 A51 R2"});
    EXPECT_EQ(i2c.code, 0) << i2c.err;
    EXPECT_EQ(i2c.out, "65\n66\n");
    bus.WithBoard(board, [](sim::SimBoard& b) {
        EXPECT_EQ(b.EepromMemory()[0x20], 0x41);
        EXPECT_EQ(b.EepromMemory()[0x21], 0x42);
    });

    // Only the locked node left: no board, and the reason on standard error.
    bus.Unplug(board);
    const Outcome none = RunCli({"i2c", "A50 M20 A51 R1"});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.out.empty());
    EXPECT_NE(none.err.find("(" + bus.Node(lockedId) + ") cannot be opened: permission denied"), std::string::npos)
        << none.err;
    // A script reading only standard output gets the error as one object.
    const Outcome json = RunCli({"--json", "i2c", "A50 M20 A51 R1"});
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(json.out, "{\"error\":\"no board found\",\"exit\":1}\n");
}

}  // namespace
}  // namespace mockhid
