// Timer1Timer: presence probe, board status, buttons, running flags, the
// indicator sequence and the clock. Ticks are run by calling the handler.

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTime>

#include <map>

#include "FormFixture.h"
#include "RecordBytes.h"
#include "device/HidLib.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

class ConnectionMonitor : public FormFixture {
protected:
    std::vector<QPushButton*> NineButtons() const {
        return {form->U_Apply, form->U_Start, form->U_Send,  form->S_Auto, form->S_Apply,
                form->S_Send,  form->I_Auto,  form->I_Start, form->I_Send};
    }
    void EnableAll() {
        for (QPushButton* b : NineButtons()) b->setEnabled(true);
    }
    // Runs one tick and returns the indicator steps it sent: every record
    // written in the tick but the presence probe, which is the first when
    // the last reply brought no answer and the last otherwise.
    std::vector<int> TickIndicatorSteps() {
        const bool probeFirst = Exchange[9] == 0;
        ClearSent();
        form->Timer1Timer();
        const auto sent = BytesOf(Sent());
        EXPECT_FALSE(sent.empty());
        std::vector<int> steps;
        for (std::size_t i = probeFirst ? 1 : 0; i + (probeFirst ? 0 : 1) < sent.size(); ++i) {
            EXPECT_EQ(sent[i][0], 5);
            EXPECT_EQ(sent[i][1], 0);
            EXPECT_NE(sent[i][9], 0);
            steps.push_back(sent[i][2]);
        }
        return steps;
    }
};

TEST_F(ConnectionMonitor, FirstTickShowsTheAttachedBoardFoundByItsLookupAndProbe) {
    // FormCreate leaves byte 9 clear; the tick's lookup finds the board and
    // its probe, made first, is answered.
    ASSERT_EQ(Exchange[9], 0);
    ClearSent();
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), "Device Connected");
    const auto sent = BytesOf(Sent());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (RecordBytes{5, 0, 3, 0, 0, 0, 0, 0, 0, 1}));  // probe
    EXPECT_EQ(sent[1], (RecordBytes{5, 0, 0, 0, 0, 0, 0, 0, 0, 1}));  // Indicator step 0
    EXPECT_EQ(board->LastIndicatorStep(), 0);
    EXPECT_TRUE(form->U_Apply->isEnabled());
    EXPECT_TRUE(form->S_Apply->isEnabled());
    EXPECT_TRUE(form->I_Start->isEnabled());
    for (QPushButton* b : {form->U_Start, form->U_Send, form->S_Auto, form->S_Send, form->I_Auto, form->I_Send})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(ConnectionMonitor, FirstTickWithoutTheBoardShowsNoDeviceAndSendsNothing) {
    platform->Unplug(boardIndex);
    EnableAll();
    ClearSent();
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), "No Device");
    for (QPushButton* b : NineButtons()) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Exchange[9], 0);
}

TEST_F(ConnectionMonitor, IndicatorScheduleOverFortyPresentTicks) {
    const std::map<int, std::vector<int>> expected = {
        {1, {0}}, {2, {1}}, {3, {2}}, {4, {3}}, {15, {4}}, {16, {3}}, {26, {4}}, {27, {3}}, {37, {4}}, {38, {3}},
    };
    for (int tick = 1; tick <= 40; ++tick) {
        const auto it = expected.find(tick);
        const std::vector<int> want = it == expected.end() ? std::vector<int>{} : it->second;
        EXPECT_EQ(TickIndicatorSteps(), want) << "present tick " << tick;
        EXPECT_EQ(form->PanelText(2), "Device Connected");
    }
}

TEST_F(ConnectionMonitor, LongTextSendCounterSuppressesTheCadenceUntilReset) {
    ConnectBoard();
    for (int i = 0; i < 3; ++i) form->Timer1Timer();  // opening steps done
    StepCounter = 12;                                 // as left by a USART text send of 11 characters
    for (int tick = 0; tick < 30; ++tick) EXPECT_TRUE(TickIndicatorSteps().empty()) << tick;
    // A pause resets it: the opening sequence starts again.
    ActiveChannel = 1;
    form->Timer1Timer();
    ActiveChannel = 0;
    EXPECT_EQ(TickIndicatorSteps(), std::vector<int>{0});
}

TEST_F(ConnectionMonitor, UnplugWhileIdleIsShownAtTheNextTick) {
    ConnectBoard();
    form->Timer1Timer();
    UsartRunning = 1;
    SpiRunning = 1;
    I2cRunning = 1;
    form->U_Start->setText("Stop");
    form->S_Apply->setText("Stop");
    form->SetPanelText(3, "SPI Started");
    EnableAll();

    // The last probe was answered, but the lookup no longer finds the board.
    platform->Unplug(boardIndex);
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), "No Device");
    EXPECT_EQ(form->PanelText(3), "STOPPED");
    for (QPushButton* b : NineButtons()) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(UsartRunning, 0);
    EXPECT_EQ(SpiRunning, 0);
    EXPECT_EQ(I2cRunning, 0);
    EXPECT_EQ(IndicatorStep, 0);
    EXPECT_EQ(StepCounter, 0);
    // The cleared flags take their captions along.
    EXPECT_EQ(form->U_Start->text(), "Start");
    EXPECT_EQ(form->S_Apply->text(), "Apply");

    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), "No Device");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ConnectionMonitor, PlugInIsShownAtTheTickWhoseLookupFindsIt) {
    platform->Unplug(boardIndex);
    HidLib.UsePlatform(platform);  // forget the selection made at start-up
    ResetExchange();
    ClearSent();
    RecreateForm();
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), "No Device");
    EXPECT_TRUE(Sent().empty());

    platform->Replug(boardIndex);
    form->Timer1Timer();  // the lookup finds it: present at once
    EXPECT_EQ(form->PanelText(2), "Device Connected");
    EXPECT_EQ(HidLib.CurrentPath, "/dev/hidraw1");
    EXPECT_EQ(board->LastIndicatorStep(), 0);
    EXPECT_TRUE(form->U_Apply->isEnabled());
    ASSERT_EQ(Sent().size(), 2u);  // the probe and indicator step 0

    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), "Device Connected");
    EXPECT_EQ(board->LastIndicatorStep(), 1);
}

TEST_F(ConnectionMonitor, WhileNotIdleNothingIsSentAndOnlyPanels4To6Change) {
    ConnectBoard();
    form->Timer1Timer();
    ASSERT_EQ(IndicatorStep, 3);
    for (std::int8_t channel : {1, 2, 3, -1}) {
        ActiveChannel = channel;
        form->SetPanelText(3, "USART STARTED");
        form->SetPanelText(4, "R <----");
        form->SetPanelText(5, "T ---->");
        form->SetPanelText(6, "xx");
        form->U_Start->setEnabled(true);
        form->I_Start->setEnabled(false);
        I2cRunning = 1;
        UsartRunning = 1;
        StepCounter = 7;
        const auto before = BytesOf(Exchange);
        ClearSent();
        form->Timer1Timer();
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(BytesOf(Exchange), before);
        EXPECT_EQ(form->PanelText(2), "Device Connected");
        EXPECT_EQ(form->PanelText(3), "USART STARTED");
        EXPECT_EQ(form->PanelText(4), "----");
        EXPECT_EQ(form->PanelText(5), "----");
        EXPECT_NE(form->PanelText(6), "xx");
        EXPECT_TRUE(form->U_Start->isEnabled());
        EXPECT_FALSE(form->I_Start->isEnabled());
        EXPECT_EQ(I2cRunning, 1);
        EXPECT_EQ(UsartRunning, 1);
        EXPECT_EQ(IndicatorStep, 0);
        EXPECT_EQ(StepCounter, 0);
    }
}

// While a bus is served the tick sends nothing, but its lookup notices a
// board that went away, or came back having lost its settings: every bus
// then shows stopped and the tick goes on as an idle one.
TEST_F(ConnectionMonitor, WhileNotIdleABoardThatWentAwayStopsEveryBus) {
    for (const bool comesBack : {false, true}) {
        SCOPED_TRACE(comesBack ? "unplugged and back" : "unplugged");
        ConnectBoard();
        Click(form->U_Apply);
        Click(form->U_Start);
        ASSERT_EQ(ActiveChannel, 1);
        platform->Unplug(boardIndex);
        if (comesBack) platform->Replug(boardIndex);
        form->Timer1Timer();
        EXPECT_EQ(ActiveChannel, 0);
        EXPECT_EQ(UsartRunning, 0);
        EXPECT_EQ(form->U_Start->text(), "Start");
        EXPECT_FALSE(form->U_Send->isEnabled());
        EXPECT_FALSE(form->Timer2->isActive());
        EXPECT_EQ(form->PanelText(3), "STOPPED");
        EXPECT_EQ(form->PanelText(2), comesBack ? "Device Connected" : "No Device");
        EXPECT_EQ(form->U_Apply->isEnabled(), comesBack);
        if (!comesBack) platform->Replug(boardIndex);
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ConnectionMonitor, EveryPresentIdleTickClearsI2cRunning) {
    ConnectBoard();
    for (int tick = 0; tick < 5; ++tick) {
        I2cRunning = 1;
        form->I_Start->setText("Stop");
        form->I_Send->setEnabled(true);
        form->Timer1Timer();
        EXPECT_EQ(I2cRunning, 0) << tick;
        EXPECT_EQ(form->I_Start->text(), "Start") << tick;
        EXPECT_FALSE(form->I_Send->isEnabled()) << tick;
    }
    UsartRunning = 1;
    SpiRunning = 1;
    form->Timer1Timer();
    EXPECT_EQ(UsartRunning, 1);  // only an absent tick clears these
    EXPECT_EQ(SpiRunning, 1);
}

// Found by the lookup is not enough: the presence exchange must go through
// and be answered. The tool tip tells a silent board from a missing one.
TEST_F(ConnectionMonitor, ABoardThatDoesNotAnswerIsNotPresent) {
    struct Case {
        const char* what;
        bool failRead;
        bool failWrite;
        bool connectedBefore;
    };
    const Case cases[] = {
        {"every read fails, from the start", true, false, false},
        {"every read fails, after it answered", true, false, true},
        {"every write fails, after it answered", false, true, true},
    };
    const QString silent = "The board is connected but does not answer.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.connectedBefore) {
            ConnectBoard();
            ASSERT_EQ(form->PanelText(2), "Device Connected");
            UsartRunning = 1;
            form->U_Start->setText("Stop");
        }
        platform->Interface(boardIndex).failGetFeature = c.failRead;
        platform->Interface(boardIndex).failSetFeature = c.failWrite;
        for (int tick = 0; tick < 3; ++tick) {
            form->Timer1Timer();
            if (c.connectedBefore && tick == 0) continue;  // the answer it gave last
            EXPECT_EQ(form->PanelText(2), "No Device") << tick;
            EXPECT_EQ(form->StatusPanels[2]->toolTip(), silent) << tick;
            for (QPushButton* b : NineButtons()) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            EXPECT_EQ(UsartRunning, 0);
            EXPECT_EQ(form->U_Start->text(), "Start");
        }

        // Answering again: present at the next tick, and the tool tip goes.
        platform->Interface(boardIndex).failGetFeature = false;
        platform->Interface(boardIndex).failSetFeature = false;
        form->Timer1Timer();
        EXPECT_EQ(form->PanelText(2), "Device Connected");
        EXPECT_TRUE(form->U_Apply->isEnabled());
        EXPECT_TRUE(form->StatusPanels[2]->toolTip().isEmpty());
    }

    // Not found at all: no word about answering.
    platform->Unplug(boardIndex);
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), "No Device");
    EXPECT_NE(form->StatusPanels[2]->toolTip(), silent);
}

TEST_F(ConnectionMonitor, ClockReplacesTheStartTextAndActivityMarksReset) {
    EXPECT_EQ(form->PanelText(6), "02:27:59");
    form->SetPanelText(4, "R <----");
    form->SetPanelText(5, "T ---->");
    const QTime before = QTime::currentTime();
    form->Timer1Timer();
    const QTime after = QTime::currentTime();
    const QString clock = form->PanelText(6);
    EXPECT_TRUE(QRegularExpression("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$").match(clock).hasMatch())
        << clock.toStdString();
    const QTime shown = QTime::fromString(clock, "hh:mm:ss");
    const bool inRange = before.msecsTo(after) >= 0 ? (shown >= before.addMSecs(-before.msec()) && shown <= after)
                                                    : true;  // midnight passed during the tick
    EXPECT_TRUE(inRange) << clock.toStdString();
    EXPECT_EQ(form->PanelText(4), "----");
    EXPECT_EQ(form->PanelText(5), "----");
}

TEST_F(ConnectionMonitor, ProbeKeepsByte2AndClearsParameterBytes) {
    ConnectBoard();
    for (int i = 0; i < 3; ++i) form->Timer1Timer();  // opening steps done, no cadence step next
    Exchange[2] = 0x42;
    Exchange[3] = 0x11;
    Exchange[8] = 0x88;
    Exchange[9] = 1;
    ClearSent();
    form->Timer1Timer();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(BytesOf(Sent()[0]), (RecordBytes{5, 0, 0x42, 0, 0, 0, 0, 0, 0, 1}));
}

}  // namespace
