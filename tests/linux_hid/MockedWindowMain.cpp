// Tests of the main window on the mocked kernel: they run under its preload
// library (so that hidapi and libudev see the mocked devices) with a
// QApplication on the offscreen platform.

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "PreloadedProcess.h"

int main(int argc, char** argv) {
    mockhid::RunUnderPreload(argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
