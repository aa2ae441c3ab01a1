// The SPI page against the simulated board: start and stop in both roles,
// writes and read requests, the receive branches of the poller, auto-send
// with its pacer, and the display base.

#include <QComboBox>
#include <QLineEdit>
#include "log/TransferList.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "core/RecordDescription.h"
#include "ui/SharedPageControls.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

using Head = std::array<int, 6>;

// Copies bytes 0 to 5 of a record into an array so that a whole start record is compared in one
// check and printed whole on failure.
Head BytesZeroToFive(const dataexchange_t& r) { return {r[0], r[1], r[2], r[3], r[4], r[5]}; }

// Each test begins with the board connected and the sent log cleared, so Sent() holds only what
// the test's own actions put out.
class SpiPage : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ConnectBoard();
        ClearSent();
    }

    // Fails the test with the item's text when the list lacks it, instead of letting
    // setCurrentIndex(-1) leave nothing selected.
    void Select(QComboBox* list, const QString& item) {
        const int index = list->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        list->setCurrentIndex(index);
    }

    // A master start must leave SpiRunning 1 and ActiveChannel 2; the log is cleared so the start
    // record does not count in later checks.
    void StartMaster() {
        Select(form->S_Mode1, "Master");
        Click(form->S_Apply);
        ASSERT_EQ(SpiRunning, 1);
        ASSERT_EQ(ActiveChannel, 2);
        ClearSent();
    }

    // A slave start leaves ActiveChannel 3, the channel the receive poller serves.
    void StartSlave() {
        Select(form->S_Mode1, "Slave");
        Click(form->S_Apply);
        ASSERT_EQ(SpiRunning, 1);
        ASSERT_EQ(ActiveChannel, 3);
        ClearSent();
    }

    // The log is cleared after the text is set and before the click, so Sent() afterwards is this
    // send alone.
    void SendLine(const QString& line) {
        form->S_Data->setText(line);
        ClearSent();
        Click(form->S_Send);
    }

    QStringList Received() const {
        const QString text = form->S_Rec->toPlainText();
        // An empty pane gives an empty list; splitting an empty string would give one empty item
        // instead.
        return text.isEmpty() ? QStringList{} : text.split('\n');
    }

    // The board's view of what was sent: each written record in words
    // (core/RecordDescription.h).
    std::string Traffic() const {
        // Empty when nothing was written, which is what the cases for an address-only line expect.
        std::string out;
        for (const dataexchange_t& r : Sent()) {
            if (!out.empty()) out += "; ";
            out += DescribeRecord(r, RecordDirection::Written);
        }
        return out;
    }
};

// --- Start and stop

TEST_F(SpiPage, StartSendsTheSelectedSettingsInBothRoles) {
    struct Case {
        QString role, speed, mode, method;
        Head bytes;
        bool poller;
        int channel;
    };
    // In these cases byte 3 is 1 for master and 0 for slave, byte 4 carries the mode number and
    // byte 5 is 1 only for Inverse; the poller runs only for the slave.
    const Case cases[] = {
        {"Master", "750", "Mode 0", "Direct", {0, 2, 1, 1, 0, 0}, false, 2},  // the defaults
        {"Slave", "6000", "Mode 3", "Inverse", {0, 2, 4, 0, 3, 1}, true, 3},
        {"Master", "375", "Mode 2", "Direct", {0, 2, 6, 1, 2, 0}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role.toStdString() + " " + c.speed.toStdString());
        // A fresh form and cleared globals per case keep one case's running SPI from turning the
        // next Apply into a stop.
        RecreateForm();
        ResetChannelState();
        ConnectBoard();
        Select(form->S_Mode1, c.role);
        Select(form->S_Speed, c.speed);
        Select(form->S_Mode2, c.mode);
        Select(form->S_Method, c.method);
        ClearSent();
        Click(form->S_Apply);

        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(BytesZeroToFive(Sent()[0]), c.bytes);
        EXPECT_EQ(form->Timer2->isActive(), c.poller);
        EXPECT_EQ(ActiveChannel, c.channel);
        EXPECT_EQ(SpiRunning, 1);
        EXPECT_EQ(form->S_Apply->text(), "Stop");
        EXPECT_EQ(form->PanelText(3), "SPI Started");
        EXPECT_TRUE(form->S_Send->isEnabled());
        EXPECT_EQ(form->S_Auto->isEnabled(), c.role == "Master");  // a slave repeats nothing
        EXPECT_TRUE(board->SpiConfigured());
        EXPECT_EQ(board->SpiSlave(), c.role == "Slave");
    }
}

TEST_F(SpiPage, StopSendsTheStopAndLocksThePageInBothRoles) {
    // Each pass starts and then stops, so the next role begins from a stopped page.
    for (const QString role : {"Master", "Slave"}) {
        SCOPED_TRACE(role.toStdString());
        Select(form->S_Mode1, role);
        Select(form->S_Speed, "187.5");
        Click(form->S_Apply);
        ClearSent();
        Click(form->S_Apply);

        ASSERT_EQ(Sent().size(), 1u);
        // Byte 0 is 2, as in a write record, and byte 1 is 0.
        EXPECT_EQ(Sent()[0][0], 2);
        EXPECT_EQ(Sent()[0][1], 0);
        EXPECT_EQ(Sent()[0][2], 0);  // operation 0: never read as a write
        EXPECT_FALSE(board->SpiConfigured());
        EXPECT_EQ(form->S_Apply->text(), "Apply");
        EXPECT_EQ(form->PanelText(3), "STOPPED");
        EXPECT_FALSE(form->S_Send->isEnabled());
        EXPECT_FALSE(form->S_Auto->isEnabled());
        EXPECT_FALSE(form->Timer2->isActive());
        EXPECT_EQ(ActiveChannel, 0);
        EXPECT_EQ(SpiRunning, 0);
    }
}

// With the board gone, the stop click sends nothing, yet the page still ends stopped even though
// SpiRunning was 1.
TEST_F(SpiPage, WithoutTheBoardApplyShowsTheSpiStopped) {
    StartMaster();
    platform->Unplug(boardIndex);
    Click(form->S_Apply);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_EQ(SpiRunning, 0);
    EXPECT_EQ(form->S_Apply->text(), "Apply");
    EXPECT_EQ(form->PanelText(3), "STOPPED");
    EXPECT_FALSE(form->S_Send->isEnabled());
}

TEST_F(SpiPage, AfterUnplugAndReplugTheNextClickStartsAsTheCaptionSays) {
    StartMaster();
    platform->Unplug(boardIndex);
    ActiveChannel = 0;  // as the poller or a send leaves it when the board is gone
    // Timer1Timer is driven by hand; the bound of three ticks makes the test fail instead of
    // looping when the monitor never reports the loss.
    for (int i = 0; i < 3 && form->PanelText(2) != "No Device"; ++i) form->Timer1Timer();
    ASSERT_EQ(form->PanelText(2), "No Device");
    EXPECT_EQ(SpiRunning, 0);
    EXPECT_FALSE(form->S_Apply->isEnabled());
    EXPECT_EQ(form->S_Apply->text(), "Apply");  // the caption follows the cleared flag

    platform->Replug(boardIndex);
    // The monitor re-enables Apply once it finds the board again.
    for (int i = 0; i < 3 && !form->S_Apply->isEnabled(); ++i) form->Timer1Timer();
    ASSERT_TRUE(form->S_Apply->isEnabled());
    ClearSent();
    Click(form->S_Apply);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(BytesZeroToFive(Sent()[0]), (Head{0, 2, 1, 1, 0, 0}));  // SpiConfigure, not SpiStop
    EXPECT_EQ(form->S_Apply->text(), "Stop");
    EXPECT_EQ(SpiRunning, 1);
    EXPECT_EQ(ActiveChannel, 2);
}

// A page change clears ActiveChannel but leaves SpiRunning at 1, so the next Apply on the SPI page
// sends the stop record.
TEST_F(SpiPage, AfterAPageChangeTheNextClickStops) {
    StartMaster();
    form->sPageControl1->setCurrentIndex(2);
    form->sPageControl1->setCurrentIndex(1);
    ASSERT_EQ(ActiveChannel, 0);
    ClearSent();
    Click(form->S_Apply);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0][0], 2);
    EXPECT_EQ(Sent()[0][1], 0);
    EXPECT_EQ(form->S_Apply->text(), "Apply");
    EXPECT_EQ(SpiRunning, 0);
}

// --- Send

TEST_F(SpiPage, WriteLineSendsOneWriteAndMarksTheSend) {
    StartMaster();
    // Preset so that the "T ---->" mark can be seen to come from this send.
    form->SetPanelText(5, "----");
    SendLine("A10h D05h");
    ASSERT_EQ(Sent().size(), 1u);
    const dataexchange_t& r = Sent()[0];
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(r[2], 1);
    // Byte 6 holds the line's address and byte 7 the data byte, with operation 1 in byte 2 marking
    // a write.
    EXPECT_EQ(r[6], 0x10);
    EXPECT_EQ(r[7], 0x05);
    EXPECT_EQ(board->SpiMemory()[0x10], 0x05);
    ASSERT_EQ(form->S_Trans->count(), 1);
    EXPECT_EQ(form->S_Trans->line(0), "A10h D05h");
    EXPECT_EQ(form->S_Data->text(), "A10h D05h");  // the entry line is kept
    EXPECT_EQ(form->PanelText(5), "T ---->");
    EXPECT_TRUE(form->S_Save->isEnabled());
    EXPECT_FALSE(form->Timer2->isActive());
    // StepCounter is left at the value ScanSpiEntry gives for this line.
    EXPECT_EQ(StepCounter, 8);
    EXPECT_TRUE(errors.isEmpty());
}

// Each line's traffic must match its text whatever the display base; only lines with an R start
// the poller.
TEST_F(SpiPage, LinesSendTheirWritesAndReadsInOrder) {
    struct Case {
        QString line;
        bool bcd;
        std::string traffic;
        bool poller;
    };
    const Case cases[] = {
        // Data go out as typed in both bases.
        {"a10h d25h", false, "SPI write 0x25 at 0x10", false},
        {"a10h d25h", true, "SPI write 0x25 at 0x10", false},
        {"A10h D64h D80h", false, "SPI write 0x64 at 0x10; SPI write 0x80 at 0x10", false},
        {"A3Fh D01h D02h D03h", true, "SPI write 0x01 at 0x3F; SPI write 0x02 at 0x3F; SPI write 0x03 at 0x3F", false},
        {"A10hD05hR", true, "SPI write 0x05 at 0x10; SPI read request at 0x10", true},
        {"A10 D05 R", true, "SPI write 0x05 at 0x10; SPI read request at 0x10", true},
        {"A10h R", false, "SPI read request at 0x10", true},
        {"A5h D7h", true, "SPI write 0x07 at 0x05", false},
        {"ADDh D01h", true, "SPI write 0x01 at 0xDD", false},
        {"A10h D0Dh", true, "SPI write 0x0D at 0x10", false},
        {"A10h D0Dh", false, "SPI write 0x0D at 0x10", false},
        {"A10h", false, "", false},
        // Up to the first read request: the rest follows once its value is in.
        {"A10h R D05 R", false, "SPI read request at 0x10", true},
    };
    StartMaster();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString() + (c.bcd ? " BCD" : " BIN"));
        // BcdView changes only how received values are shown, so both bases must put the same
        // bytes on the wire.
        BcdView = c.bcd ? 1 : 0;
        // Switched off before each send so that each send is shown to enable it again.
        form->S_Save->setEnabled(false);
        SendLine(c.line);
        EXPECT_EQ(Traffic(), c.traffic);
        EXPECT_EQ(form->Timer2->isActive(), c.poller);
        EXPECT_EQ(form->S_Trans->line(form->S_Trans->count() - 1), c.line);
        EXPECT_TRUE(form->S_Save->isEnabled());
        EXPECT_EQ(form->PanelText(5), "T ---->");
        EXPECT_EQ(ActiveChannel, 2);
        // The values come in before the next line, which would wait for them.
        for (int i = 0; i < 100 && form->Timer2->isActive(); ++i) form->Timer2Timer();
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SpiPage, ReadRequestCarriesTheLineAddress) {
    StartMaster();
    SendLine("A10hD05hR");
    ASSERT_EQ(Sent().size(), 2u);
    const dataexchange_t& read = Sent()[1];
    EXPECT_EQ(read[0], 6);
    EXPECT_EQ(read[1], 2);
    EXPECT_EQ(read[6], 0x10);
    EXPECT_EQ(read[9], 1);
}

// A refused line must raise exactly its message and leave the log, the transmit list, the save
// button, the panel, the channel and the poller as they were.
TEST_F(SpiPage, RefusedLinesChangeNothing) {
    struct Case {
        QString line;
        QString error;
    };
    const Case cases[] = {
        {"", "Range check error"},
        {"A10h D", "Range check error"},
        {"hello", "Unexpected character at column 1"},
        {"A10h D01h 02h", "Unexpected character at column 11"},
        {"A10 D 25", "Hex digit expected at column 6"},
        {"A10 D123", "Too many hex digits at column 8"},
        {"A10 R # note", "Unexpected character at column 7"},
    };
    StartMaster();
    // Polling for an earlier slave would go on: a refusal stops nothing.
    form->Timer2->start();
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.line.toStdString() + "\"");
        errors.clear();
        ClearSent();
        // Set to the slave channel before every line so the test shows that a refusal does not
        // move it.
        ActiveChannel = Channel::SpiSlave;
        form->S_Save->setEnabled(false);
        form->SetPanelText(5, "----");
        SendLine(c.line);
        EXPECT_EQ(errors, QStringList{c.error});
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(form->S_Trans->count(), 0);
        EXPECT_FALSE(form->S_Save->isEnabled());
        EXPECT_EQ(form->PanelText(5), "----");
        EXPECT_EQ(ActiveChannel, Channel::SpiSlave);
        EXPECT_TRUE(form->Timer2->isActive());
    }
}

// Only the first request goes out with the send; the write and the next two requests follow as
// each value comes in.
TEST_F(SpiPage, EveryReadRequestShowsItsOwnValue) {
    StartMaster();
    board->SpiMemory()[0x10] = 0x11;
    SendLine("A10h R D22h R R");
    EXPECT_EQ(Traffic(), "SPI read request at 0x10");
    // The value, its acknowledgement, the empty reply: then the next run.
    for (int i = 0; i < 100 && form->Timer2->isActive(); ++i) form->Timer2Timer();
    EXPECT_FALSE(form->Timer2->isActive());
    // In the plain base 0x11 shows as 17 and 0x22 as 34; both later requests read after D22h was
    // written.
    EXPECT_EQ(Received(), (QStringList{"17", "34", "34"}));
    EXPECT_EQ(board->SpiMemory()[0x10], 0x22);
}

// A foreign acknowledgement takes the value off the board before the poller fetches it, so the
// first request shows dashes.
TEST_F(SpiPage, ReadRequestWhoseValueNeverComesShowsDashes) {
    StartMaster();
    board->SpiMemory()[0x10] = 0x11;
    SendLine("A10h R R");
    // Something else takes the value off the board before the poller looks.
    dataexchange_t ack{};
    ack[0] = 6;
    ack[1] = 2;
    board->Write(ack);
    for (int i = 0; i < 100 && form->Timer2->isActive(); ++i) form->Timer2Timer();
    // The second request still reads 0x11, because the foreign acknowledgement wrote nothing.
    EXPECT_EQ(Received(), (QStringList{"--", "17"}));
}

// --- A send that comes while a value is on its way

// The board keeps one read value at a time: a line that went out between a
// read request and the poller's fetch would replace the value. Such a send
// waits until every value asked for is in, however it comes.
TEST_F(SpiPage, SendBetweenAReadRequestAndItsFetchWaitsForTheValue) {
    // The ways a second line can arrive while the first line's value waits on the board.
    enum class Way { Button, Enter, AutoSendTick, TwoAutoSendTicks };
    struct Case {
        const char* name;
        Way way;
        QString first;     // sent first; its values are awaited
        int fetchesFirst;  // poller ticks before the second line comes
        QStringList values;
    };
    // In the mid-line case D33h is written after the first value comes in, so the line's second R
    // reads 0x33 (51) before A20h reads 34.
    const Case cases[] = {
        {"click", Way::Button, "A10h R", 0, {"17", "34"}},
        {"Enter", Way::Enter, "A10h R", 0, {"17", "34"}},
        {"auto-send tick", Way::AutoSendTick, "A10h R", 0, {"17", "34"}},
        // The ticks that come while one paced send waits add no send.
        {"two auto-send ticks", Way::TwoAutoSendTicks, "A10h R", 0, {"17", "34"}},
        // After the first value of a line whose second read has not gone out.
        {"mid-line", Way::Button, "A10h R D33h R", 1, {"17", "51", "34"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full teardown per case gives a fresh board and form, with no auto-send or held line
        // left from the case before.
        TearDown();
        SetUp();
        StartMaster();
        board->SpiMemory()[0x10] = 0x11;
        board->SpiMemory()[0x20] = 0x22;
        // A positive interval, so that clicking S_Auto arms a timer that really ticks.
        form->S_Int->setText("250");
        SendLine(c.first);
        // One poller tick brings in the first value of the mid-line case while its second request
        // is still unsent.
        for (int i = 0; i < c.fetchesFirst; ++i) form->Timer2Timer();
        ASSERT_TRUE(form->Timer2->isActive());

        const std::size_t sentBefore = Sent().size();
        form->S_Data->setText("A20h R");
        switch (c.way) {
            case Way::Button: Click(form->S_Send); break;
            case Way::Enter: form->S_DataKeyDown(TForm1::EnterKey); break;
            case Way::AutoSendTick:
                Click(form->S_Auto);
                form->Timer3Timer();
                break;
            case Way::TwoAutoSendTicks:
                Click(form->S_Auto);
                form->Timer3Timer();
                form->Timer3Timer();
                break;
        }
        EXPECT_EQ(Sent().size(), sentBefore) << "nothing goes out while the value waits on the board";
        EXPECT_EQ(form->S_Trans->count(), 1);

        for (int i = 0; i < 100 && form->Timer2->isActive(); ++i) form->Timer2Timer();
        EXPECT_FALSE(form->Timer2->isActive());
        EXPECT_EQ(Received(), c.values);
        // One value (or "--") in the pane for every read request on the wire.
        int requests = 0;
        // Acknowledgements share bytes 0 and 1 with requests but have 0 in byte 9, so only
        // requests are counted.
        for (const dataexchange_t& r : Sent()) requests += r[0] == 6 && r[1] == 2 && r[9] == 1;
        EXPECT_EQ(requests, c.values.size());
        EXPECT_EQ(form->S_Trans->count(), 2);
        EXPECT_EQ(form->S_Trans->line(1), "A20h R");
        EXPECT_TRUE(errors.isEmpty());
        // Auto-send is switched off before the next case begins.
        if (AutoSendOn) Click(form->S_Auto);
    }
}

// The I2C page reads inside its own Send; a line of it that comes while the
// SPI master awaits a value waits for that value too.
TEST_F(SpiPage, I2cLineWaitsForAnAwaitedSpiValue) {
    // The I2C line is held while the SPI value waits and goes out once the poller has fetched it.
    StartMaster();
    board->SpiMemory()[0x10] = 0x11;
    SendLine("A10h R");
    form->I_Data->setText("A50 M00 D41");
    const std::size_t sentBefore = Sent().size();
    form->I_DataKeyDown(TForm1::EnterKey);
    EXPECT_EQ(Sent().size(), sentBefore);
    EXPECT_EQ(form->I_Trans->count(), 0);
    for (int i = 0; i < 100 && form->Timer2->isActive(); ++i) form->Timer2Timer();
    EXPECT_EQ(Received(), QStringList{"17"});
    EXPECT_EQ(form->I_Trans->count(), 1);
    // The check expects ActiveChannel 3 once the held I2C line has gone out.
    EXPECT_EQ(ActiveChannel, 3);
    EXPECT_TRUE(errors.isEmpty());
}

// A page change, a stop or a board gone ends the wait: nothing held goes out
// later, and the next send goes out at once.
TEST_F(SpiPage, HeldSendsEndWithThePoller) {
    // Each case ends the wait in its own way; for the board-gone case a poller tick sees the
    // unplug before the board is plugged back and reconnected.
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"stop", [this] { Click(form->S_Apply); }},
        {"page change", [this] { form->sPageControl1->setCurrentIndex(2); }},
        {"board gone",
         [this] {
             platform->Unplug(boardIndex);
             form->Timer2Timer();
             platform->Replug(boardIndex);
             ConnectBoard();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartMaster();
        // Read before anything is held, so the check below shows that D01h never landed.
        const std::uint8_t before = board->SpiMemory()[0x20];
        SendLine("A10h R");
        form->S_Data->setText("A20h D01h");
        Click(form->S_Send);
        c.end();
        // A page change leaves the port running.
        if (SpiRunning == 0) StartMaster();
        // Ten ticks give a held line every chance to go out if it had been kept.
        for (int i = 0; i < 10; ++i) form->Timer2Timer();
        EXPECT_EQ(board->SpiMemory()[0x20], before) << "the held line never goes out";
        SendLine("A20h D02h");
        EXPECT_EQ(Traffic(), "SPI write 0x02 at 0x20");
    }
}

// With the board gone, the send puts nothing out, logs nothing, clears the channel and stops a
// running poller.
TEST_F(SpiPage, WithoutTheBoardSendLogsNothing) {
    StartMaster();
    form->Timer2->start();
    platform->Unplug(boardIndex);
    SendLine("A10h D05h");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(form->S_Trans->count(), 0);
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_FALSE(form->S_Save->isEnabled());
}

TEST_F(SpiPage, EnterInTheEntryLineSends) {
    StartMaster();
    form->S_Data->setText("A20h D11h");
    ClearSent();
    // Passes the raw code 13, the ASCII carriage return.
    form->S_DataKeyDown(13);
    EXPECT_EQ(Traffic(), "SPI write 0x11 at 0x20");
}

TEST_F(SpiPage, TransmitListScrollsByOneLinePerSend) {
    // The form is shown so the list has a geometry and indexAt can find the top row.
    form->show();
    StartMaster();
    // Formats 0 to 39 as two lower-case hex digits, for example 26 as "1a".
    for (int i = 0; i < 40; ++i) SendLine(QString("A10 D%1").arg(i, 2, 16, QChar('0')));
    const int top = form->S_Trans->indexAt(QPoint(0, 0)).row();
    EXPECT_GT(top, 0);
    EXPECT_LE(top, 40);

    // One line down from wherever the list stands, not down to its end.
    form->S_Trans->scrollToTop();
    SendLine("A10 D41");
    // After scrollToTop, each send moves the top row down by exactly one.
    EXPECT_EQ(form->S_Trans->indexAt(QPoint(0, 0)).row(), 1);
    SendLine("A10 D42");
    EXPECT_EQ(form->S_Trans->indexAt(QPoint(0, 0)).row(), 2);
}

// --- Receive

TEST_F(SpiPage, MasterReadShowsTheValueAndThePollerStopsItself) {
    // The first tick fetches the value, shows it and sends the acknowledgement; the second finds
    // nothing awaited and stops the poller without sending.
    StartMaster();
    BcdView = 1;
    SendLine("A10h D25h");
    ASSERT_EQ(board->SpiMemory()[0x10], 0x25);
    SendLine("A10h R");
    ASSERT_TRUE(form->Timer2->isActive());

    ClearSent();
    form->Timer2Timer();
    EXPECT_EQ(Received(), QStringList{"25"});
    EXPECT_EQ(form->PanelText(4), "R <----");
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0][0], 6);
    EXPECT_EQ(Sent()[0][1], 2);
    // Byte 8 echoes the value just shown (0x25) and byte 9 is 0, which keeps this record from
    // counting as a request.
    EXPECT_EQ(Sent()[0][8], 0x25);  // the value goes back with the acknowledgement
    EXPECT_EQ(Sent()[0][9], 0);
    EXPECT_TRUE(form->Timer2->isActive());

    ClearSent();
    form->Timer2Timer();
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Received(), QStringList{"25"});

    // The same byte in the plain base reads as its binary value.
    Click(form->S_Bin);
    ASSERT_EQ(BcdView, 0);
    SendLine("A10h R");
    form->Timer2Timer();
    form->Timer2Timer();
    // The same byte 0x25 shows as 37 in the plain base.
    EXPECT_EQ(Received(), (QStringList{"25", "37"}));
    EXPECT_FALSE(form->Timer2->isActive());
}

// Five ticks for three bytes: the spare ticks send nothing, yet the slave poller keeps running and
// every byte gets one acknowledgement.
TEST_F(SpiPage, SlaveShowsEveryReceivedByteAndNeverStops) {
    StartSlave();
    board->InjectSpiSlaveReceive({0x25, 0x99, 0x00});
    for (int i = 0; i < 5; ++i) form->Timer2Timer();
    // In the plain base 0x25 shows as 37, 0x99 as 153 and 0x00 as 0.
    EXPECT_EQ(Received(), (QStringList{"37", "153", "0"}));
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_EQ(ActiveChannel, 3);
    ASSERT_EQ(Sent().size(), 3u);
    for (const dataexchange_t& r : Sent()) {
        EXPECT_EQ(r[0], 6);
        EXPECT_EQ(r[1], 4);
        EXPECT_EQ(r[9], 0);
    }
    EXPECT_EQ(board->SpiSlavePending(), 0u);

    BcdView = 1;
    board->InjectSpiSlaveReceive({0x25, 0x99, 0xFF});
    for (int i = 0; i < 3; ++i) form->Timer2Timer();
    // In BCD, 0x25 and 0x99 read as their digits, while 0xFF, which is no BCD value, is shown in
    // hex with an h.
    EXPECT_EQ(Received(), (QStringList{"37", "153", "0", "25", "99", "FFh"}));
}

// A send as slave takes the channel back to 2 and ends the slave polling, but the SPI stays
// started.
TEST_F(SpiPage, SendInSlaveModeEndsTheSlavePolling) {
    StartSlave();
    ASSERT_TRUE(form->Timer2->isActive());
    SendLine("A10h D05h");
    EXPECT_EQ(ActiveChannel, 2);
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(SpiRunning, 1);
}

// --- Display base

TEST_F(SpiPage, BinButtonTogglesTheSharedBase) {
    // The base is shared through BcdView, but each page's button caption changes only when that
    // button is clicked.
    Click(form->S_Bin);
    EXPECT_EQ(form->S_Bin->text(), "BCD");
    EXPECT_EQ(BcdView, 1);
    EXPECT_EQ(form->I_Bin->text(), "BIN");  // only its own caption
    Click(form->S_Bin);
    EXPECT_EQ(form->S_Bin->text(), "BIN");
    EXPECT_EQ(BcdView, 0);

    // A page change makes the base BIN again, and the caption says so.
    Click(form->S_Bin);
    // The page change resets the base to BIN, and the next click goes to BCD again.
    form->sPageControl1->setCurrentIndex(2);
    form->sPageControl1->setCurrentIndex(1);
    EXPECT_EQ(BcdView, 0);
    EXPECT_EQ(form->S_Bin->text(), "BIN");
    Click(form->S_Bin);
    EXPECT_EQ(BcdView, 1);
    EXPECT_EQ(form->S_Bin->text(), "BCD");
}

// --- Auto send

TEST_F(SpiPage, AutoSendSwitchesOnAtTheIntervalAndOffAgain) {
    // The interval text becomes Timer3's interval in milliseconds, and each pacer tick sends the
    // entry line once.
    StartMaster();
    form->S_Int->setText("250");
    Click(form->S_Auto);
    EXPECT_TRUE(form->Timer3->isActive());
    EXPECT_EQ(form->Timer3->interval(), 250);
    EXPECT_EQ(form->S_Auto->text(), "Stop");
    EXPECT_EQ(AutoSendOn, 1);

    form->S_Data->setText("A10h D05h");
    ClearSent();
    form->Timer3Timer();
    form->Timer3Timer();
    EXPECT_EQ(Traffic(), "SPI write 0x05 at 0x10; SPI write 0x05 at 0x10");

    Click(form->S_Auto);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(form->S_Auto->text(), "Auto Send");
    EXPECT_EQ(AutoSendOn, 0);
    EXPECT_TRUE(errors.isEmpty());
}

// Each bad interval must raise one message quoting the text and leave auto-send off and its timer
// stopped.
TEST_F(SpiPage, AutoSendWithAnInvalidIntervalChangesNothing) {
    StartMaster();
    for (const QString text : {"1s", "", "250ms"}) {
        SCOPED_TRACE(text.toStdString());
        errors.clear();
        form->S_Int->setText(text);
        Click(form->S_Auto);
        EXPECT_EQ(errors, QStringList{"'" + text + "' is not a valid integer value"});
        EXPECT_FALSE(form->Timer3->isActive());
        EXPECT_EQ(form->S_Auto->text(), "Auto send");
        EXPECT_EQ(AutoSendOn, 0);
    }
}

// Zero or a negative interval arms auto-send with the typed value kept, while the timer runs at a
// positive interval and is marked idle, so ticks send nothing.
TEST_F(SpiPage, AutoSendAtZeroOrBelowIsArmedButNeverTicks) {
    StartMaster();
    form->S_Data->setText("A10h D05h");
    for (const QString text : {"0", "-5"}) {
        SCOPED_TRACE(text.toStdString());
        form->S_Int->setText(text);
        Click(form->S_Auto);
        EXPECT_EQ(AutoSendOn, 1);
        EXPECT_EQ(form->S_Auto->text(), "Stop");
        EXPECT_TRUE(form->Timer3->isActive());
        EXPECT_EQ(AutoSendInterval(form->Timer3), text.toInt());
        // Never a zero interval, which Qt would fire at every event-loop pass.
        EXPECT_GT(form->Timer3->interval(), 0);
        EXPECT_TRUE(AutoSendTimerIdle(form->Timer3));
        ClearSent();
        form->Timer3Timer();
        EXPECT_TRUE(Sent().empty());

        // Switching off returns to the same state as before, so the next pass starts clean.
        Click(form->S_Auto);
        EXPECT_FALSE(form->Timer3->isActive());
        EXPECT_EQ(AutoSendOn, 0);
        EXPECT_EQ(form->S_Auto->text(), "Auto Send");
    }
    // A positive interval afterwards ticks again.
    form->S_Int->setText("100");
    // After the idle cases, a positive interval clears the idle mark and ticks send again.
    Click(form->S_Auto);
    EXPECT_FALSE(AutoSendTimerIdle(form->Timer3));
    ClearSent();
    form->Timer3Timer();
    EXPECT_EQ(Traffic(), "SPI write 0x05 at 0x10");
}

// A page change ends auto-send and resets its caption, so a single click turns it on again.
TEST_F(SpiPage, PageChangeEndsAutoSendAndItsButtonSaysSo) {
    StartMaster();
    form->S_Int->setText("250");
    Click(form->S_Auto);
    form->sPageControl1->setCurrentIndex(2);
    form->sPageControl1->setCurrentIndex(1);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(AutoSendOn, 0);
    EXPECT_EQ(form->S_Auto->text(), "Auto Send");

    Click(form->S_Auto);  // one press starts it again, as the caption offers
    EXPECT_TRUE(form->Timer3->isActive());
    EXPECT_EQ(AutoSendOn, 1);
    EXPECT_EQ(form->S_Auto->text(), "Stop");
}

// With an idle auto-send the timer is already running, and the page change must stop it as well.
TEST_F(SpiPage, PageChangeDuringIdleAutoSendLeavesTheTimerOff) {
    StartMaster();
    form->S_Int->setText("0");
    Click(form->S_Auto);
    form->sPageControl1->setCurrentIndex(2);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(AutoSendOn, 0);
}

// The stop ends auto-send, and a tick that is still queued afterwards sends nothing.
TEST_F(SpiPage, StopEndsAutoSend) {
    StartMaster();
    form->S_Int->setText("250");
    Click(form->S_Auto);
    Click(form->S_Apply);  // stop
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(AutoSendOn, 0);
    EXPECT_EQ(form->S_Auto->text(), "Auto Send");
    form->S_Data->setText("A10h D05h");
    ClearSent();
    form->Timer3Timer();
    EXPECT_TRUE(Sent().empty());
}

// The refused line raises once inside the guard, giving one message box, and auto-send goes off
// with it, so ticks do not repeat the error.
TEST_F(SpiPage, PacedSendThatRaisesSwitchesAutoSendOffWithOneBox) {
    StartMaster();
    form->S_Int->setText("250");
    Click(form->S_Auto);
    form->S_Data->setText("A10h D");
    ClearSent();
    // Timer3's timeout runs the pacer inside the guard.
    form->Guarded([this] { form->Timer3Timer(); });
    EXPECT_EQ(errors, QStringList{"Range check error"});
    EXPECT_EQ(Traffic(), "");  // the line is refused whole
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(AutoSendOn, 0);
    EXPECT_EQ(form->S_Auto->text(), "Auto Send");

    // The next click switches it on again.
    form->S_Data->setText("A10h D05h");
    Click(form->S_Auto);
    EXPECT_EQ(AutoSendOn, 1);
    EXPECT_TRUE(form->Timer3->isActive());
}

// A paced send with the board gone ends auto-send and the SPI together; after the replug a stray
// tick sends nothing, because auto-send is off.
TEST_F(SpiPage, PacedSendWithoutTheBoardEndsAutoSendAndTheSpi) {
    StartMaster();
    form->S_Int->setText("250");
    Click(form->S_Auto);
    form->S_Data->setText("A10h D05h");
    platform->Unplug(boardIndex);
    form->Timer3Timer();
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(AutoSendOn, 0);
    EXPECT_EQ(form->S_Auto->text(), "Auto Send");
    EXPECT_EQ(SpiRunning, 0);
    EXPECT_EQ(form->S_Apply->text(), "Apply");
    platform->Replug(boardIndex);
    ClearSent();
    form->Timer3Timer();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(errors.isEmpty());
}

// Auto-send belongs to the master: a restart as slave ends it and disables its button, and no tick
// sends either page's line.
TEST_F(SpiPage, AutoSendIsOffInSlaveModeAndNeverSendsTheI2cLine) {
    form->S_Data->setText("A10h D05h");
    form->I_Data->setText("A50 M00 D09");
    form->S_Int->setText("250");

    // Switched on as master, then the SPI is restarted as slave: the stop
    // ended auto-send, and a pacer tick still queued sends nothing.
    StartMaster();
    Click(form->S_Auto);
    ASSERT_EQ(AutoSendOn, 1);
    Click(form->S_Apply);
    StartSlave();
    EXPECT_FALSE(form->S_Auto->isEnabled()) << "a slave starts no transfer";
    EXPECT_EQ(form->S_Auto->text(), "Auto Send");
    EXPECT_TRUE(form->S_Send->isEnabled());
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(AutoSendOn, 0);
    // Ticks still queued after the restart must send neither the SPI line nor the I2C line.
    for (int i = 0; i < 3; ++i) form->Timer3Timer();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(form->I_Trans->count(), 0);
    EXPECT_EQ(form->S_Trans->count(), 0);
    EXPECT_EQ(ActiveChannel, 3);

    // Stopped and started as master again, the button is back and the
    // pacer repeats this page's line.
    Click(form->S_Apply);
    // Stopped, the button stays disabled until the next master start.
    EXPECT_FALSE(form->S_Auto->isEnabled());
    StartMaster();
    EXPECT_TRUE(form->S_Auto->isEnabled());
    Click(form->S_Auto);
    form->Timer3Timer();
    EXPECT_EQ(Traffic(), "SPI write 0x05 at 0x10");
    EXPECT_EQ(form->I_Trans->count(), 0);
}

// After a page change ActiveChannel is 0 while SpiRunning is still 1, so the send has to select
// the SPI channel itself; the read that follows shows 0x05 as 5.
TEST_F(SpiPage, WritesWorkAfterAPageChangeAndAnIdleMonitorTick) {
    StartMaster();
    form->sPageControl1->setCurrentIndex(2);
    form->sPageControl1->setCurrentIndex(1);
    form->Timer1Timer();  // idle: the presence poll leaves byte 1 = 0 in the record
    ASSERT_EQ(ActiveChannel, 0);
    SendLine("A10h D05h");
    EXPECT_EQ(Traffic(), "SPI write 0x05 at 0x10");
    EXPECT_TRUE(board->SpiConfigured()) << "the write was not taken for a stop";
    SendLine("A10h R");
    form->Timer2Timer();
    EXPECT_EQ(Received(), QStringList{"5"});
}

}  // namespace
