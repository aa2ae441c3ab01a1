// Timer2Timer beyond the bus branches: a lost board stops every bus and the
// poller; values of ActiveChannel that name no pane
// read a record and leave it alone; a read that fails is no value.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <QLineEdit>

#include <memory>

#include "FormFixture.h"
#include "device/HidLib.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

class ReceivePoller : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ConnectBoard();
        Click(form->U_Apply);
        Click(form->U_Start);
        ASSERT_EQ(ActiveChannel, 1);
        ASSERT_TRUE(form->Timer2->isActive());
        form->SetPanelText(4, "----");
    }
    bool PanesEmpty() const { return form->U_Rec->toPlainText().isEmpty() && form->S_Rec->toPlainText().isEmpty(); }
};

TEST_F(ReceivePoller, LostBoardStopsEveryBusAndThePoller) {
    platform->Unplug(boardIndex);
    ClearSent();
    form->Timer2Timer();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(UsartRunning, 0);
    EXPECT_EQ(form->U_Start->text(), "Start");
    EXPECT_FALSE(form->U_Send->isEnabled());
    EXPECT_EQ(form->PanelText(3), "STOPPED");
    EXPECT_TRUE(Sent().empty());

    // Plugged in again, the board has forgotten the USART: nothing is read
    // until the user starts it again.
    platform->Replug(boardIndex);
    board->InjectUsartReceive({'x'});
    for (int i = 0; i < 3; ++i) form->Timer2Timer();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(PanesEmpty());
    EXPECT_EQ(form->PanelText(4), "----");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ReceivePoller, ChannelsThatNameNoPaneTakeNoValue) {
    for (std::int8_t channel : {0, 4, -1, 127}) {
        ActiveChannel = channel;
        board->InjectUsartReceive({'y'});
        ClearSent();
        form->Timer2Timer();
        EXPECT_TRUE(Sent().empty()) << int{channel};
        EXPECT_TRUE(PanesEmpty()) << int{channel};
        EXPECT_EQ(form->PanelText(4), "----") << int{channel};
        EXPECT_TRUE(form->Timer2->isActive()) << int{channel};
        EXPECT_EQ(ActiveChannel, channel);
    }
    // The USART branch takes the waiting values once it is named again.
    ActiveChannel = 1;
    form->Timer2Timer();
    EXPECT_FALSE(form->U_Rec->toPlainText().isEmpty());
    EXPECT_EQ(form->PanelText(4), "R <----");
}

class FailedPollerRead : public FormFixture {};

TEST_F(FailedPollerRead, AfterAnSpiReadRequestIsNoValueAndEndsThePolling) {
    ConnectBoard();
    Click(form->S_Apply);  // master
    ASSERT_EQ(ActiveChannel, 2);
    board->SpiMemory()[0x10] = 0x42;
    form->S_Data->setText("A10h R");
    Click(form->S_Send);
    ASSERT_TRUE(form->Timer2->isActive());
    ASSERT_EQ(Exchange[9], 1);  // the request's flag, still in the record

    // The read fails (on the kept handle and on a fresh one alike).
    platform->Interface(boardIndex).failGetFeature = true;
    form->SetPanelText(4, "----");
    ClearSent();
    form->Timer2Timer();
    platform->Interface(boardIndex).failGetFeature = false;
    // No stale byte 8: the request that brought no value shows "--".
    EXPECT_EQ(form->S_Rec->toPlainText(), "--");
    EXPECT_TRUE(Sent().empty()) << "nothing to acknowledge";
    EXPECT_EQ(form->PanelText(4), "----");
    EXPECT_FALSE(form->Timer2->isActive()) << "as for an empty reply";
    EXPECT_EQ(ActiveChannel, 2);

    // The value is still there for the next request.
    Click(form->S_Send);
    form->Timer2Timer();
    EXPECT_EQ(form->S_Rec->toPlainText(), "--\n66");
}

}  // namespace
