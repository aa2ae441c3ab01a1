// The I2C page against the simulated board: start and stop, transactions
// typed in the hint's form or in fixed columns, reads shown in the receive pane, auto-send and the
// display base.

#include <QLineEdit>
#include "log/TransferList.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <string>

#include "FormFixture.h"
#include "core/RecordDescription.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

// Each test starts from a form with the simulated board connected and a fixed clock, so traffic,
// EEPROM contents and clock reads repeat from run to run.
class I2cPage : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ConnectBoard();
        // The fixed time makes the clock read in ClockReadInTheBcdViewShowsDecimalTime come back
        // as 56, 34, 12.
        board->SetClockSource([] { return sim::ClockTime{12, 34, 56, 1, 13, 12, 2026}; });
    }

    void Start() {
        Click(form->I_Start);
        // A failing ASSERT_EQ in a void helper ends only the helper; the calling test goes on.
        ASSERT_EQ(I2cRunning, 1);
    }

    // Types the line and presses Send; errors are collected by the fixture.
    void SendLine(const QString& line) {
        form->I_Data->setText(line);
        // Exchanges and the sent list are cleared before the click, so Traffic() and Sent()
        // describe this line alone.
        board->ClearExchanges();
        ClearSent();
        Click(form->I_Send);
    }

    // The board's side of the last send, one record a step: what each
    // written record asks (core/RecordDescription.h), "read" for a reply.
    std::string Traffic() const {
        std::string out;
        for (const auto& e : board->Exchanges()) {
            if (!out.empty()) out += "; ";
            // Replies show only as "read", so these strings check the order of steps, not the
            // bytes returned.
            out += e.direction == sim::SimBoard::Direction::Read ? "read"
                                                                 : DescribeRecord(e.record, RecordDirection::Written);
        }
        return out;
    }

    QStringList Received() const {
        const QString text = form->I_Rec->toPlainText();
        // Splitting empty text would give one empty entry; an empty pane gives an empty list
        // instead.
        return text.isEmpty() ? QStringList{} : text.split('\n');
    }
};

TEST_F(I2cPage, StartAndStopToggleTheChannel) {
    board->ClearExchanges();
    // The first click sends one configure record and enables the send controls. The second sends
    // one disable record and returns everything, ActiveChannel included, to its stopped state.
    Click(form->I_Start);
    EXPECT_EQ(Traffic(), "I2C configure");
    EXPECT_TRUE(board->I2cEnabled());
    EXPECT_EQ(form->I_Start->text(), "Stop");
    EXPECT_EQ(form->PanelText(3), "I2C Started");
    EXPECT_EQ(ActiveChannel, 3);
    EXPECT_EQ(I2cRunning, 1);
    EXPECT_TRUE(form->I_Send->isEnabled());
    EXPECT_TRUE(form->I_Auto->isEnabled());

    board->ClearExchanges();
    Click(form->I_Start);
    EXPECT_EQ(Traffic(), "I2C disable");
    EXPECT_FALSE(board->I2cEnabled());
    EXPECT_EQ(form->I_Start->text(), "Start");
    EXPECT_EQ(form->PanelText(3), "STOPPED");
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_EQ(I2cRunning, 0);
    EXPECT_FALSE(form->I_Send->isEnabled());
    EXPECT_FALSE(form->I_Auto->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(I2cPage, WithoutTheBoardNothingIsSentOrLogged) {
    Start();
    // After unplugging, a send resets ActiveChannel to 0 and logs no line, and a Start press
    // leaves the page stopped with nothing sent.
    platform->Unplug(boardIndex);
    ClearSent();
    form->I_Data->setText("A50 M00 D01");
    form->I_SendClick();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_EQ(form->I_Trans->count(), 0);
    // The board is gone: the I2C shows stopped, nothing is sent.
    form->I_StartClick();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_EQ(I2cRunning, 0);
    EXPECT_EQ(form->I_Start->text(), "Start");
    EXPECT_EQ(form->PanelText(3), "STOPPED");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(I2cPage, WriteLineSendsSevenMessagesInBothSeparatorStyles) {
    Start();
    // Both separator styles must give the same seven records, and each line is appended to the
    // transfer log.
    for (const QString& line : {QString("A50hM10hD01h02h03h"), QString("A50 M10 D01 02 03")}) {
        SendLine(line);
        EXPECT_EQ(Traffic(),
                  "I2C start condition; I2C write byte 0x50; I2C write byte 0x10; I2C write byte 0x01; I2C write byte "
                  "0x02; I2C write byte 0x03; I2C stop condition")
            << line.toStdString();
        EXPECT_EQ(Sent().size(), 7u);
        EXPECT_EQ(form->I_Trans->line(form->I_Trans->count() - 1), line);
        EXPECT_EQ(form->PanelText(5), "T ---->");
        EXPECT_TRUE(form->I_Save->isEnabled());
    }
    // The M field 0x10 is the EEPROM address, so data bytes 01 and 03 land at 0x10 and 0x12.
    EXPECT_EQ(board->EepromMemory()[0x10], 0x01);
    EXPECT_EQ(board->EepromMemory()[0x12], 0x03);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(I2cPage, DataBytesGoOutAsTypedAndTheBaseOnlyDecidesTheDisplay) {
    Start();
    // The same bytes go out before and after the BIN press; only the display of values read
    // changes.
    SendLine("A50 M10 D25 0A");
    EXPECT_EQ(Traffic(),
              "I2C start condition; I2C write byte 0x50; I2C write byte 0x10; I2C write byte 0x25; I2C write byte "
              "0x0A; I2C stop condition");
    SendLine("A50 M10 A51 R2");
    Click(form->I_Bin);
    SendLine("A50 M10 D25 0A");
    EXPECT_EQ(Traffic(),
              "I2C start condition; I2C write byte 0x50; I2C write byte 0x10; I2C write byte 0x25; I2C write byte "
              "0x0A; I2C stop condition");
    SendLine("A50 M10 A51 R2");
    // 0x25 and 0x0A read first as 37 and 10 in decimal, then in the BCD view as 25 and 0Ah, where
    // the byte with a non-decimal digit gets the h suffix.
    EXPECT_EQ(Received(), (QStringList{"37", "10", "25", "0Ah"}));
}

TEST_F(I2cPage, EepromWrittenThenReadBack) {
    Start();
    SendLine("A50 M00 D01 02 03");
    SendLine("A50 M00 A51 R4");
    // R4 gives a read-begin step, three reads, the last-byte step and a final read: four values.
    // The fourth byte was never written and reads as 255.
    EXPECT_EQ(Traffic(),
              "I2C start condition; I2C write byte 0x50; I2C write byte 0x00; I2C stop condition; I2C start condition; "
              "I2C write byte 0x51; I2C read byte; read; read; read; I2C read last byte; read; I2C stop condition");
    EXPECT_EQ(Received(), (QStringList{"1", "2", "3", "255"}));
    EXPECT_EQ(form->PanelText(4), "R <----");
    EXPECT_EQ(form->PanelText(5), "T ---->");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(I2cPage, CountOfOneReadsOneByte) {
    Start();
    board->EepromMemory()[0x10] = 7;
    // R1 and its fixed-column form R01 both give exactly one value.
    for (const QString& line : {QString("A50 M10 A51 R1"), QString("A50xM10xA51xR01")}) {
        form->I_Rec->clear();
        SendLine(line);
        EXPECT_EQ(Traffic(),
                  "I2C start condition; I2C write byte 0x50; I2C write byte 0x10; I2C stop condition; I2C start "
                  "condition; I2C write byte 0x51; I2C read byte; I2C read last byte; read; I2C stop condition")
            << line.toStdString();
        EXPECT_EQ(Received(), QStringList{"7"});
    }
}

TEST_F(I2cPage, FailedFetchesShowDashesAndTheTransactionStillEnds) {
    Start();
    board->EepromMemory()[0x10] = 7;
    board->EepromMemory()[0x11] = 8;
    // The board takes the messages but rejects every read: no byte comes,
    // and each byte asked for shows as "--" rather than as a value.
    platform->Interface(boardIndex).failGetFeature = true;
    Exchange[8] = 0x55;  // what a read that left the record alone would show
    // The panel is preset so the test can show that failed reads leave it alone.
    form->SetPanelText(4, "----");
    SendLine("A50 M10 A51 R2");
    // Failing reads leave no read entries in the board's traffic, yet the stop condition is still
    // sent.
    EXPECT_EQ(Traffic(),
              "I2C start condition; I2C write byte 0x50; I2C write byte 0x10; I2C stop condition; I2C start condition; "
              "I2C write byte 0x51; I2C read byte; I2C read last byte; I2C stop condition");
    EXPECT_EQ(Received(), (QStringList{"--", "--"}));
    EXPECT_EQ(form->PanelText(4), "----");
    // The line is logged even though no byte arrived, so Save is enabled.
    EXPECT_TRUE(form->I_Save->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(I2cPage, ClockReadInTheBcdViewShowsDecimalTime) {
    Start();
    Click(form->I_Bin);
    ASSERT_EQ(BcdView, 1);
    // M00 starts at register 0. In the BCD view the three bytes read show the fixed time as
    // decimal digits.
    SendLine("AD0 M00 AD1 R3");
    EXPECT_EQ(Received(), (QStringList{"56", "34", "12"}));
}

TEST_F(I2cPage, DisplayBaseDecidesHowAByteReadIsShown) {
    Start();
    board->EepromMemory()[0x20] = 0x59;
    board->EepromMemory()[0x21] = 0x9A;
    SendLine("A50 M20 A51 R2");
    Click(form->I_Bin);
    SendLine("A50 M20 A51 R2");
    // 0x59 and 0x9A show as 89 and 154 in decimal, then as 59 and 9Ah in the BCD view.
    EXPECT_EQ(Received(), (QStringList{"89", "154", "59", "9Ah"}));
}

TEST_F(I2cPage, HintFormsRunTheWholeTransaction) {
    Start();
    SendLine("A50h M10h D01h 02h");
    EXPECT_EQ(Traffic(),
              "I2C start condition; I2C write byte 0x50; I2C write byte 0x10; I2C write byte 0x01; I2C write byte "
              "0x02; I2C stop condition");
    EXPECT_EQ(form->PanelText(5), "T ---->");
    // The read returns 1 and 2, which the previous line wrote at 0x10.
    SendLine("A50h M10h A51h R2");
    EXPECT_EQ(Traffic(),
              "I2C start condition; I2C write byte 0x50; I2C write byte 0x10; I2C stop condition; I2C start condition; "
              "I2C write byte 0x51; I2C read byte; read; I2C read last byte; read; I2C stop condition");
    EXPECT_EQ(Received(), (QStringList{"1", "2"}));
    // Trailing blanks after the last byte are no further byte.
    SendLine("A50 M20 D07  ");
    EXPECT_EQ(Traffic(),
              "I2C start condition; I2C write byte 0x50; I2C write byte 0x20; I2C write byte 0x07; I2C stop condition");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(I2cPage, DataWithoutAddressContinueAnOpenTransaction) {
    Start();
    SendLine("A50 M30");  // a head alone: no stop
    EXPECT_EQ(Traffic(), "I2C start condition; I2C write byte 0x50; I2C write byte 0x30");
    // Column 1 is not A, so the data continue the open transaction and close it with a stop. The
    // bytes land at 0x30 and 0x31, the address given by the head.
    SendLine("xxxxxxxxD05h06h");
    EXPECT_EQ(Traffic(), "I2C write byte 0x05; I2C write byte 0x06; I2C stop condition");
    EXPECT_EQ(board->EepromMemory()[0x30], 0x05);
    EXPECT_EQ(board->EepromMemory()[0x31], 0x06);
}

TEST_F(I2cPage, LineWithAnErrorSendsNothingAtAll) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"", "Range check error"},
        {"A50 x10", "Unexpected character at column 6"},
        {"xxxxxxxxA5", "Range check error"},
        {"A50 M10 A51 R4h", "'4h' is not a valid integer value"},
        {"A50h M10h D01h R2", "Unexpected character at column 16"},
        {"A50 M10 D01 02 1234", "Too many hex digits at column 18"},
        {"A50 M00 A51 R300", "Read count at column 14 must be 1 to 255"},
        {"A50h M10h A51h Rx", "'x' is not a valid integer value"},
    };
    Start();
    // State is reset before each case so the checks show the line changed nothing: no traffic, no
    // log line, no received value, Save still disabled, the panel still "----" and the channel
    // still active.
    for (const auto& c : cases) {
        errors.clear();
        form->I_Rec->clear();
        form->SetPanelText(5, "----");
        SendLine(c.line);
        EXPECT_EQ(Traffic(), "") << c.line;
        EXPECT_EQ(errors, QStringList{c.error}) << c.line;
        EXPECT_EQ(form->I_Trans->count(), 0) << c.line;
        EXPECT_TRUE(Received().isEmpty()) << c.line;
        EXPECT_FALSE(form->I_Save->isEnabled()) << c.line;
        EXPECT_EQ(form->PanelText(5), "----") << c.line;
        EXPECT_EQ(ActiveChannel, 3);
    }
}

TEST_F(I2cPage, AutoSendRepeatsTheWholeWriteAtEveryTick) {
    Start();
    form->I_Data->setText("A50 M40 D05 09");
    // The interval text sets the timer period in milliseconds.
    form->I_Int->setText("250");
    Click(form->I_Auto);
    EXPECT_EQ(form->I_Auto->text(), "Stop");
    EXPECT_EQ(AutoSendOn, 1);
    EXPECT_TRUE(form->Timer3->isActive());
    EXPECT_EQ(form->Timer3->interval(), 250);

    for (int tick = 0; tick < 2; ++tick) {
        board->ClearExchanges();
        // Ticks are called directly instead of waiting on the timer. Each one repeats the whole
        // write with its own start and stop.
        form->Timer3Timer();
        EXPECT_EQ(Traffic(),
                  "I2C start condition; I2C write byte 0x50; I2C write byte 0x40; I2C write byte 0x05; I2C write byte "
                  "0x09; I2C stop condition")
            << "tick " << tick;
    }
    EXPECT_EQ(form->I_Trans->count(), 2);

    // Pressing Auto again stops the timer and restores both auto captions, S_Auto's included.
    Click(form->I_Auto);
    EXPECT_EQ(form->I_Auto->text(), "Auto Send");
    EXPECT_EQ(AutoSendOn, 0);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(form->S_Auto->text(), "Auto send");
}

TEST_F(I2cPage, AutoSendOfAReadAddsTheValuesAtEveryTick) {
    Start();
    board->EepromMemory()[0] = 1;
    board->EepromMemory()[1] = 2;
    form->I_Data->setText("A50 M00 A51 R2");
    Click(form->I_Auto);
    // Each tick appends its two values to the receive pane rather than replacing them.
    form->Timer3Timer();
    form->Timer3Timer();
    EXPECT_EQ(Received(), (QStringList{"1", "2", "1", "2"}));
}

TEST_F(I2cPage, PacedLineThatFailsSwitchesAutoSendOffWithOneErrorBox) {
    Start();
    form->I_Data->setText("A50 x10");
    Click(form->I_Auto);
    board->ClearExchanges();
    // Guarded collects the error the tick raises as one entry. A failing paced line turns auto
    // send off and stops the timer, so later ticks cannot fail again.
    form->Guarded([this] { form->Timer3Timer(); });
    EXPECT_EQ(Traffic(), "");
    EXPECT_EQ(errors, QStringList{"Unexpected character at column 6"});
    EXPECT_EQ(AutoSendOn, 0);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(form->I_Auto->text(), "Auto Send");
}

TEST_F(I2cPage, BinButtonTogglesTheSharedBase) {
    // BcdView is the one base flag behind both captions; S_Bin follows it too.
    Click(form->I_Bin);
    EXPECT_EQ(form->I_Bin->text(), "BCD");
    EXPECT_EQ(BcdView, 1);
    Click(form->I_Bin);
    EXPECT_EQ(form->I_Bin->text(), "BIN");
    EXPECT_EQ(BcdView, 0);
    EXPECT_EQ(form->S_Bin->text(), "BIN");
}

TEST_F(I2cPage, MonitorClearsTheRunningFlagAfterAPageChange) {
    form->sPageControl1->setCurrentWidget(form->sTabSheet4);
    Start();
    // Leaving the page clears ActiveChannel at once; I2cRunning is cleared only after the monitor
    // ticks.
    form->sPageControl1->setCurrentWidget(form->sTabSheet2);
    EXPECT_EQ(ActiveChannel, 0);
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(I2cRunning, 0);
    // The caption follows the flag, so the press below does what it says.
    EXPECT_EQ(form->I_Start->text(), "Start");
    EXPECT_FALSE(form->I_Send->isEnabled());
    EXPECT_FALSE(form->I_Auto->isEnabled());

    board->ClearExchanges();
    Click(form->I_Start);
    // Because the flag was cleared, this press configures again rather than sending a disable.
    EXPECT_EQ(Traffic(), "I2C configure");
    EXPECT_EQ(I2cRunning, 1);
    EXPECT_EQ(ActiveChannel, 3);
    EXPECT_EQ(form->I_Start->text(), "Stop");
}

TEST_F(I2cPage, SendWithoutStartMakesTheChannelActive) {
    // A send with the channel never started still sets ActiveChannel and writes the EEPROM, while
    // I2cRunning stays 0.
    form->I_Data->setText("A50 M00 D09");
    form->I_SendClick();
    EXPECT_EQ(ActiveChannel, 3);
    EXPECT_EQ(I2cRunning, 0);
    EXPECT_EQ(board->EepromMemory()[0], 0x09);
}

}  // namespace
