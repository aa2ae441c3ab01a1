// The window while devices come and go on the simulated platform: values
// stop at an unplug, a device that is not the board gets nothing (not even
// the messages sent without a lookup), and the board plugged in again is
// shown and read as before.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "FormFixture.h"
#include "device/FindDevice.h"
#include "device/HidLib.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

class BoardChanges : public FormFixture {
protected:
    // A device with the board's IDs but other strings, answering like a board.
    std::size_t AddGadget(const std::string& path, std::shared_ptr<sim::SimBoard> answers) {
        sim::SimInterface gadget;
        gadget.path = path;
        gadget.vendorId = device::BoardVendorId;
        gadget.productId = device::BoardProductId;
        gadget.manufacturer = "hobby";
        gadget.product = "gadget";
        gadget.board = std::move(answers);
        return platform->Add(gadget);
    }
    void StartUsart() {
        Click(form->U_Apply);
        Click(form->U_Start);
        ASSERT_EQ(ActiveChannel, 1);
    }
    void ChangePage(int index) {
        form->show();
        QTabBar* bar = form->sPageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    QString Received() const { return form->U_Rec->toPlainText(); }
};

TEST_F(BoardChanges, UnplugStopsTheValuesAndAnotherDeviceOnTheFreedNodeGetsNothing) {
    ConnectBoard();
    StartUsart();
    board->InjectUsartReceive({'a', 'b'});
    form->Timer2Timer();
    ASSERT_EQ(Received(), "a");

    // Unplugged with a value still waiting: nothing more is taken or sent.
    platform->Unplug(boardIndex);
    ClearSent();
    for (int i = 0; i < 3; ++i) form->Timer2Timer();
    EXPECT_EQ(Received(), "a");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ActiveChannel, 0);

    // A hobby device with the board's IDs takes the node.
    auto gadget = std::make_shared<sim::SimBoard>();
    const std::size_t gadgetIndex = AddGadget("/dev/hidraw1", gadget);
    for (int i = 0; i < 3; ++i) form->Timer2Timer();
    for (int i = 0; i < 4; ++i) form->Timer1Timer();
    ChangePage(1);
    ChangePage(0);
    EXPECT_EQ(form->PanelText(2), "No Device");
    EXPECT_EQ(platform->Interface(gadgetIndex).reports, 0u);
    EXPECT_EQ(UsartRunning, 0);
    EXPECT_EQ(form->U_Start->text(), "Start");
    EXPECT_FALSE(form->U_Apply->isEnabled());

    // The board back on a node of its own: shown at once, and values flow.
    platform->Replug(boardIndex);
    platform->Interface(boardIndex).path = "/dev/hidraw2";
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), "Device Connected");
    EXPECT_EQ(HidLib.CurrentPath, "/dev/hidraw2");
    StartUsart();
    board->InjectUsartReceive({'c'});
    form->Timer2Timer();
    form->Timer2Timer();
    // 'b' went with the board's power.
    EXPECT_EQ(Received(), "a\nc");
    EXPECT_EQ(platform->Interface(gadgetIndex).reports, 0u);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BoardChanges, ADeviceWithTheBoardsIdsButOtherStringsGetsNoMessageAtAll) {
    // Only the gadget is attached when the window starts.
    platform->Unplug(boardIndex);
    const std::size_t gadgetIndex = AddGadget("/dev/hidraw5", std::make_shared<sim::SimBoard>());
    HidLib.UsePlatform(platform);
    ResetExchange();
    RecreateForm();                                    // Greeting
    for (int i = 0; i < 30; ++i) form->Timer1Timer();  // probes, indicator steps
    EXPECT_EQ(form->PanelText(2), "No Device");
    ChangePage(2);  // Release
    form->close();  // Release
    EXPECT_EQ(HidLib.CurrentPath, "/dev/hidraw5") << "the walk left it selected";
    EXPECT_EQ(platform->Interface(gadgetIndex).reports, 0u);
}

TEST_F(BoardChanges, AnUnansweredProbeIsNotAnAbsentBoardWhenTheLookupFindsIt) {
    struct Case {
        const char* what;
        bool pageChange;  // else the USART's own Stop
    };
    for (const Case c : {Case{"stop", false}, Case{"page change", true}}) {
        SCOPED_TRACE(c.what);
        ConnectBoard();
        StartUsart();
        form->Timer2Timer();  // nothing waiting: the reply leaves byte 9 clear
        ASSERT_EQ(Exchange[9], 0);
        if (c.pageChange) ChangePage(1);
        else Click(form->U_Start);
        ASSERT_EQ(ActiveChannel, 0);

        form->Timer1Timer();
        EXPECT_EQ(form->PanelText(2), "Device Connected");
        EXPECT_TRUE(form->U_Apply->isEnabled());
        EXPECT_TRUE(form->S_Apply->isEnabled());
        EXPECT_TRUE(form->I_Start->isEnabled());
        // A page change leaves the USART running: its flag and caption stay.
        EXPECT_EQ(UsartRunning, c.pageChange ? 1 : 0);
        EXPECT_EQ(form->U_Start->text(), c.pageChange ? "Stop" : "Start");
        EXPECT_EQ(form->U_Start->isEnabled(), true);
        if (c.pageChange) ChangePage(0);
        if (UsartRunning) Click(form->U_Start);
    }
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
