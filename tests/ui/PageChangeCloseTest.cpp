// Changing the page and closing the window: Release, timers, view flag,
// nothing else.

#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "FormFixture.h"
#include "RecordBytes.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

class PageChange : public FormFixture {
protected:
    void ClickTab(int index) {
        form->show();
        QTabBar* bar = form->sPageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};

TEST_F(PageChange, SendsReleaseStopsTimersAndMakesTheWindowIdle) {
    ConnectBoard();
    ActiveChannel = 2;
    BcdView = 1;
    UsartRunning = 1;
    SpiRunning = 1;
    I2cRunning = 1;
    AutoSendOn = 1;
    StepCounter = 9;
    form->Timer2->start();
    form->Timer3->start();
    form->S_Auto->setText("Stop");
    form->S_Bin->setText("BCD");
    form->S_Send->setEnabled(true);
    form->SetPanelText(3, "SPI STARTED");
    form->S_Rec->setPlainText("37");
    for (int i = 3; i <= 8; ++i) Exchange[i] = static_cast<std::uint8_t>(0x10 + i);
    Exchange[1] = 2;
    Exchange[9] = 0;
    ClearSent();

    ClickTab(1);

    EXPECT_EQ(form->sPageControl1->currentIndex(), 1);
    ASSERT_EQ(Sent().size(), 1u);
    // Release: byte 0 = 5, byte 2 = 6, the other bytes as they stood.
    EXPECT_EQ(BytesOf(Sent()[0]), (RecordBytes{5, 2, 6, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0}));
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(BcdView, 0);
    EXPECT_EQ(ActiveChannel, 0);
    // Auto-send has ended and the base is BIN again: the captions say so.
    EXPECT_EQ(AutoSendOn, 0);
    EXPECT_EQ(form->S_Auto->text(), "Auto Send");
    EXPECT_EQ(form->S_Bin->text(), "BIN");
    EXPECT_EQ(form->I_Bin->text(), "BIN");
    // Nothing else changes.
    EXPECT_EQ(UsartRunning, 1);
    EXPECT_EQ(SpiRunning, 1);
    EXPECT_EQ(I2cRunning, 1);
    EXPECT_EQ(StepCounter, 9);
    EXPECT_TRUE(form->S_Send->isEnabled());
    EXPECT_EQ(form->PanelText(2), "Device Connected");
    EXPECT_EQ(form->PanelText(3), "SPI STARTED");
    EXPECT_EQ(form->S_Rec->toPlainText(), "37");
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PageChange, EveryPageIncludingAboutSendsRelease) {
    for (int page : {4, 3, 2, 0, 1}) {
        ClearSent();
        ClickTab(page);
        // The Memory page (3) goes on to read the clock it shows.
        if (page == 3) ASSERT_GE(Sent().size(), 1u);
        else ASSERT_EQ(Sent().size(), 1u) << page;
        EXPECT_EQ(Sent()[0][0], 5);
        EXPECT_EQ(Sent()[0][2], 6);
    }
    ClearSent();
    ClickTab(1);  // the page already shown: no change, nothing sent
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PageChange, PressesAfterwardsActOnTheStateTheCaptionsName) {
    // Auto send on from the I2C page, BCD chosen on the SPI page.
    ConnectBoard();
    ClickTab(2);
    Click(form->I_Start);
    form->I_Int->setText("50");
    Click(form->I_Auto);
    ASSERT_EQ(form->I_Auto->text(), "Stop");
    ClickTab(1);
    Click(form->S_Bin);
    ASSERT_EQ(form->S_Bin->text(), "BCD");

    ClickTab(2);
    EXPECT_EQ(form->I_Auto->text(), "Auto Send");
    EXPECT_EQ(form->S_Bin->text(), "BIN");
    // The captions' offer holds: one press turns each on again.
    Click(form->I_Auto);
    EXPECT_EQ(AutoSendOn, 1);
    EXPECT_TRUE(form->Timer3->isActive());
    EXPECT_EQ(form->I_Auto->text(), "Stop");
    ClickTab(1);
    Click(form->S_Bin);
    EXPECT_EQ(BcdView, 1);
    EXPECT_EQ(form->S_Bin->text(), "BCD");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PageChange, IdleMonitorAfterwardsReenablesStartButtonsAndClearsI2c) {
    ConnectBoard();
    ActiveChannel = 3;
    I2cRunning = 1;
    form->I_Start->setText("Stop");
    form->I_Auto->setEnabled(true);
    form->I_Send->setEnabled(true);
    form->U_Apply->setEnabled(false);
    form->S_Apply->setEnabled(false);
    form->I_Start->setEnabled(false);
    ClickTab(2);
    form->Timer1Timer();  // the record holds the board's earlier reply with byte 9 set
    form->Timer1Timer();
    EXPECT_TRUE(form->U_Apply->isEnabled());
    EXPECT_TRUE(form->S_Apply->isEnabled());
    EXPECT_TRUE(form->I_Start->isEnabled());
    EXPECT_EQ(I2cRunning, 0);
    // The caption and the page's buttons follow the cleared flag.
    EXPECT_EQ(form->I_Start->text(), "Start");
    EXPECT_FALSE(form->I_Auto->isEnabled());
    EXPECT_FALSE(form->I_Send->isEnabled());
    // So the next press starts the I2C, as the caption says.
    ClearSent();
    Click(form->I_Start);
    EXPECT_EQ(I2cRunning, 1);
    EXPECT_EQ(form->I_Start->text(), "Stop");
}

using WindowClose = FormFixture;

TEST_F(WindowClose, ClosingSendsReleaseEvenWhenNoBusRan) {
    form->show();
    ClearSent();
    EXPECT_TRUE(form->close());
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(BytesOf(Sent()[0]), (RecordBytes{5, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowClose, NoTimerTicksAfterTheRelease) {
    // The run loop ends only after the close: a poller, pacer or monitor
    // tick in between would reach the board after the Release.
    ConnectBoard();
    ActiveChannel = 1;
    form->Timer2->start();
    form->Timer3->setInterval(1);
    form->Timer3->start();
    form->show();
    ClearSent();
    EXPECT_TRUE(form->close());
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0][0], 5);
    EXPECT_EQ(Sent()[0][2], 6);
    for (QTimer* t : {form->Timer1, form->Timer3}) EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    EXPECT_FALSE(form->Timer2->isActive());
}

TEST_F(WindowClose, ClosingWithoutTheBoardSendsNothingAndStillCloses) {
    form->show();
    platform->Unplug(boardIndex);
    ClearSent();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Exchange[0], 5);
    EXPECT_EQ(Exchange[2], 6);
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
