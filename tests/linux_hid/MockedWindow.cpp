/*
 * Test fixture that drives the program's real main window over the native HID platform against
 * devices served by a MockHidBus. SetUp plugs two keyboards and then the board, so the board gets
 * hidraw2. It resets the program's shared state, installs a hooked native platform with the
 * fixture's clock and creates the window with its dialogs captured into lists. It then runs one
 * simulated second, expecting the board found. Step stands in for the window's two timers, so
 * tests advance time only through Step, Run and StepToMonitorTick. TearDown swaps back to the
 * simulated platform so the native one is gone before the bus.
 */
#include "MockedWindow.h"

#include <dirent.h>

#include <QPushButton>
#include <QTest>

#include "ReportDescriptors.h"
#include "device/HidLib.h"
#include "device/NativePlatform.h"
#include "log/ReceiveMemo.h"
#include "sim/SimPlatform.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace mockhid {

using namespace std::chrono_literals;

int OpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int n = 0;
    // Counts every entry except "." and "..". Returns -1 when /proc/self/fd cannot be opened.
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') ++n;
    ::closedir(dir);
    // For example, stdin, stdout, stderr and the directory's own descriptor give 4 entries and a
    // result of 3.
    return n - 1;  // the directory's own descriptor
}

void MockedWindow::SetUp() {
    bus.Plug(ForeignDevice(0x04D9, 0x1702, "Acme", "Keyboard", KeyboardReportDescriptor()));
    bus.Plug(ForeignDevice(0x1A2C, 0x2124, "Acme", "Media Keyboard", KeyboardWithMediaKeysReportDescriptor()));
    DeviceSpec plug;
    boardModel = std::make_shared<sim::SimBoard>();
    boardModel->SetHistoryLimit(64);
    plug.board = boardModel;
    // Plugged last, so the board takes the lowest number left after the two keyboards.
    board = bus.Plug(plug);

    ResetChannelState();
    ResetExchange();
    // Made now, with the mocked kernel's directory set: the platform's udev
    // monitor then hears the bus's hotplug events.
    hooked = std::make_shared<HookedPlatform>(device::MakeNativePlatform());
    HidLib.UsePlatform(hooked);
    // HidLib reads time from the fixture's now, which only Step advances.
    HidLib.SetClock([this] { return now; });

    form = std::make_unique<TForm1>();
    form->ShowErrorBox = [this](const QString& message) { errors << message; };
    form->ShowWarningBox = [this](const QString& text) { warnings << text; };
    form->AskSaveFileName = [] { return QString(); };
    form->AskMemoryFileName = [](bool) { return QString(); };
    // 1000 steps reach ms 500 and 1000, so the monitor runs twice before the board is checked.
    Run(1000ms);
    ASSERT_TRUE(ShowsBoardFound());
    // The real path: the monitor is on, and the board's records went through
    // the mocked kernel.
    ASSERT_TRUE(HidLib.Platform().WatchesDevices());
    ASSERT_FALSE(bus.FeatureCalls(board).empty());
    // Cleared so that each test sees only the feature calls it causes itself.
    bus.ClearFeatureCalls(board);
}

void MockedWindow::TearDown() {
    form.reset();
    // The native platform (its monitor, any handle kept) goes before the bus.
    HidLib.SetClock(nullptr);
    // Replacing the platform releases the native one and its handles here, well before the bus is
    // destroyed with the fixture.
    HidLib.UsePlatform(std::make_shared<sim::SimPlatform>());
    hooked.reset();
    ResetChannelState();
    ResetExchange();
}

void MockedWindow::Step() {
    now += 1ms;
    ++ms;
    // ms counts steps since the fixture was made, so the monitor handler fires at every multiple
    // of 500.
    if (ms % 500 == 0) form->Timer1Timer();
    if (form->Timer2->isActive()) form->Timer2Timer();
}

void MockedWindow::Run(std::chrono::milliseconds span) {
    for (auto t = 0ms; t < span; t += 1ms) Step();
}

// Stops when the next Step would fire the monitor. From ms 1000 it steps to 1499; at ms 499 it
// does nothing.
void MockedWindow::StepToMonitorTick() {
    while ((ms + 1) % 500 != 0) Step();
}

void MockedWindow::StartUsart() {
    QTest::mouseClick(form->U_Apply, Qt::LeftButton);
    QTest::mouseClick(form->U_Start, Qt::LeftButton);
}

void MockedWindow::BoardReceives(const std::vector<std::uint8_t>& bytes) {
    bus.WithBoard(board, [&bytes](sim::SimBoard& b) { b.InjectUsartReceive(bytes); });
}

QString MockedWindow::Received() const { return form->U_Rec->toPlainText(); }

::testing::AssertionResult MockedWindow::ShowsUsartStopped() const {
    // Every mismatch is collected, so one failure lists all the ways the window differs from
    // stopped.
    std::string wrong;
    if (UsartRunning != 0) wrong += " UsartRunning=" + std::to_string(UsartRunning);
    if (ActiveChannel != Channel::Idle) wrong += " ActiveChannel=" + std::to_string(ActiveChannel);
    if (form->U_Start->text() != "Start") wrong += " U_Start reads \"" + form->U_Start->text().toStdString() + "\"";
    if (form->U_Start->isEnabled()) wrong += " U_Start enabled";
    if (form->U_Send->isEnabled()) wrong += " U_Send enabled";
    if (form->Timer2->isActive()) wrong += " poller armed";
    if (form->PanelText(Panel::Bus) != "STOPPED")
        wrong += " panel 3 reads \"" + form->PanelText(Panel::Bus).toStdString() + "\"";
    if (wrong.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not shown stopped:" << wrong;
}

::testing::AssertionResult MockedWindow::ShowsBoardFound() const {
    std::string wrong;
    if (form->PanelText(Panel::Board) != "Device Connected")
        wrong += " panel 2 reads \"" + form->PanelText(Panel::Board).toStdString() + "\"";
    if (!form->U_Apply->isEnabled()) wrong += " U_Apply disabled";
    // The board counts as found only when HidLib has selected the board's own node, not one of the
    // keyboards.
    if (HidLib.CurrentPath != bus.Node(board))
        wrong += " selected \"" + HidLib.CurrentPath + "\", the board is on " + bus.Node(board);
    if (wrong.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "board not found:" << wrong;
}

}  // namespace mockhid
