// The Python package on the Linux HID path: the distribution's interpreter
// imports velquor under the mocked kernel, without simulate, and finds the
// board through hidapi, the reason another node won't open, and a board that
// is not there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MockHidBus.h"
#include "UserCommand.h"

namespace mockhid {
namespace {

using Outcome = CommandOutcome;

// Runs the client script with the package on the path and, in sanitizer
// builds, the sanitizer runtime loaded first.
Outcome RunClient(const std::vector<std::string>& args) {
    std::vector<std::string> environment{"PYTHONPATH=" VELQUOR_PYTHON_PATH, "PYTHONDONTWRITEBYTECODE=1"};
    const std::string runtime = VELQUOR_SANITIZER_RUNTIME;
    if (!runtime.empty()) {
        const char* preload = std::getenv("LD_PRELOAD");
        environment.push_back("LD_PRELOAD=" + runtime + (preload ? std::string(":") + preload : ""));
        // The interpreter's own allocations are not ours to check for leaks.
        const char* options = std::getenv("ASAN_OPTIONS");
        environment.push_back("ASAN_OPTIONS=" + (options ? std::string(options) + ":" : std::string()) +
                              "detect_leaks=0");
    }
    std::vector<std::string> argv{VELQUOR_PYTHON3, VELQUOR_CLIENT_SCRIPT};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunAsUser(environment, argv, 120);
}

TEST(PythonOnMockedKernel, ListsFindsAndLosesTheBoardThroughHidapi) {
    MockHidBus bus;
    bus.Plug(ForeignDevice(0x04D9, 0x1702, "Acme", "Keyboard", KeyboardReportDescriptor()));
    DeviceSpec locked;
    locked.refusesOpen = true;
    const int lockedId = bus.Plug(locked);
    DeviceSpec plug;
    plug.board = std::make_shared<sim::SimBoard>();
    const int board = bus.Plug(plug);

    const Outcome list = RunClient({"list"});
    EXPECT_EQ(list.code, 0) << list.out;
    EXPECT_NE(list.out.find(bus.Node(board) + "\tboard\tvelquor@example.org Ostrand\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(bus.Node(lockedId) + "\trefused\tpermission denied: install the udev rule, see README\n"),
              std::string::npos)
        << list.out;
    // Only interfaces with the board's IDs are listed.
    EXPECT_EQ(list.out.find("Keyboard"), std::string::npos) << list.out;

    const Outcome i2c = RunClient({"i2c", "A50 M20 D41 42", "A50 M20 A51 R2"});
    EXPECT_EQ(i2c.code, 0) << i2c.out;
    EXPECT_EQ(i2c.out, "\n4142\n");
    bus.WithBoard(board, [](sim::SimBoard& b) {
        EXPECT_EQ(b.EepromMemory()[0x20], 0x41);
        EXPECT_EQ(b.EepromMemory()[0x21], 0x42);
    });

    const Outcome usart = RunClient({"usart", "00ff55"});
    EXPECT_EQ(usart.code, 0) << usart.out;
    EXPECT_EQ(usart.out, "00ff55\n");

    // Only the locked node left: no board, and why.
    bus.Unplug(board);
    const Outcome none = RunClient({"i2c", "A50 M20 A51 R1"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out.rfind("ERROR BoardNotFound: no board found", 0), 0u) << none.out;
    EXPECT_NE(none.out.find("permission denied"), std::string::npos) << none.out;
}

}  // namespace
}  // namespace mockhid
