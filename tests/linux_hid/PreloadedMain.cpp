// The test programs of the mocked kernel run under its preload library, so
// that the hotplug events they send reach the processes they start.

#include <gtest/gtest.h>

#include "PreloadedProcess.h"

int main(int argc, char** argv) {
    mockhid::RunUnderPreload(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
