// Timer2Timer beyond the bus branches: a lost board makes the window idle
// and the poller keeps running; values of ActiveChannel that name no pane
// read a record and leave it alone.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "FormFixture.h"
#include "ui/ChannelState.h"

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

TEST_F(ReceivePoller, LostBoardMakesTheWindowIdleAndThePollerGoesOn) {
    platform->Unplug(boardIndex);
    ClearSent();
    form->Timer2Timer();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_TRUE(Sent().empty());

    // Found again: every tick reads, and with the window idle shows and
    // acknowledges nothing.
    platform->Replug(boardIndex);
    board->InjectUsartReceive({'x'});
    for (int i = 0; i < 3; ++i) form->Timer2Timer();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_TRUE(form->Timer2->isActive());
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

}  // namespace
