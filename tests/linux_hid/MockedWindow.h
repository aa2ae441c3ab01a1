#pragma once
// The real main window on the real Linux HID path, in this test process: the
// program's HidLib on the native platform (hidapi's hidraw backend and its
// udev monitor), the devices served by a MockHidBus in the same process. The
// process runs under the umockdev preload (see MockedWindowMain.cpp), so
// hidapi and libudev find the mocked devices, and the ioctls on their nodes
// are answered by the bus's worker thread.
//
// Timers are not left to run: a test steps a simulated clock one millisecond
// at a time and calls the monitor's handler every 500 ms and the poller's
// every millisecond while it is armed, as the window's timers would.

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MockHidBus.h"
#include "device/HidPlatform.h"
#include "tests/support/HookedPlatform.h"
#include "ui/Unit1.h"

namespace mockhid {

// Open descriptors of this process (sockets, ptys and files alike).
int OpenDescriptors();

class MockedWindow : public ::testing::Test {
protected:
    // Two keyboards (hidraw0, hidraw1), the board (hidraw2), HidLib on the
    // native platform, the window created and the board found.
    void SetUp() override;
    void TearDown() override;

    // One millisecond of the window's life: the monitor every 500 ms, the
    // poller every millisecond while it is armed.
    void Step();
    void Run(std::chrono::milliseconds span);
    // Steps until the next monitor tick is due, without making it.
    void StepToMonitorTick();

    // U_Apply, then U_Start, as clicks; the USART is served afterwards.
    void StartUsart();
    // The board's USART receives these bytes from its peer.
    void BoardReceives(const std::vector<std::uint8_t>& bytes);
    QString Received() const;

    // Whether the window shows every bus stopped (flags, captions, enabled
    // states, panel 3), and whether it shows the board found.
    ::testing::AssertionResult ShowsUsartStopped() const;
    ::testing::AssertionResult ShowsBoardFound() const;

    // Declared first: it outlives the platform and the window.
    MockHidBus bus;
    int board = -1;
    std::shared_ptr<sim::SimBoard> boardModel;
    std::shared_ptr<HookedPlatform> hooked;
    std::unique_ptr<TForm1> form;
    QStringList errors;
    QStringList warnings;
    std::chrono::steady_clock::time_point now{};
    long ms = 0;
};

}  // namespace mockhid
