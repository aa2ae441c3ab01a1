// The USART page against the simulated board: Apply and Start/Stop, sending
// entries, the receive branch of the poller and the HEX/ASCII view.

#include <QComboBox>
#include <QLineEdit>
#include "log/TransferList.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <array>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Only bytes 0..6 are compared, so bytes 7..9 of a record do not enter the test.
std::array<std::uint8_t, 7> FirstSeven(const dataexchange_t& r) { return {r[0], r[1], r[2], r[3], r[4], r[5], r[6]}; }

// Every test starts with the simulated board connected, and SetUp stops the test at once if Apply
// is not already enabled.
class UsartPage : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ConnectBoard();
        ASSERT_TRUE(form->U_Apply->isEnabled());
    }

    // The asserts stop a test whose later steps would otherwise run against a USART that never
    // started.
    void ApplyAndStart() {
        Click(form->U_Apply);
        Click(form->U_Start);
        ASSERT_EQ(UsartRunning, 1);
        ASSERT_TRUE(board->UsartStarted());
    }

    // Calls the send handler through Guarded instead of clicking, so sending does not depend on
    // U_Send being enabled. ClearSent runs first, so Sent() then holds only what this entry
    // produced.
    void SendEntry(const QString& entry) {
        form->U_Data->setText(entry);
        ClearSent();
        form->Guarded([this] { form->U_SendClick(); });
    }

    QStringList ReceivedLines() const {
        // An empty receive box gives an empty list, not the single empty string that split would
        // return.
        const QString text = form->U_Rec->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    QStringList ListedEntries() const {
        QStringList out;
        for (int i = 0; i < form->U_Trans->count(); ++i) out << form->U_Trans->line(i);
        return out;
    }

    // Data bytes of the UsartTransmit records written since the last ClearSent.
    Bytes TransmittedData() const {
        Bytes out;
        // Byte 0 = 1 together with byte 2 = 2 marks a transmit record. Each such record carries
        // one data byte, at index 7.
        for (const auto& r : Sent())
            if (r[0] == 1 && r[2] == 2) out.push_back(r[7]);
        return out;
    }
};

// The default Apply writes one configuration record and claims the channel (ActiveChannel 1). The
// USART is not running yet, and Timer2 stays off until Start.
TEST_F(UsartPage, DefaultApplySendsConfigurationAndEnablesStart) {
    ClearSent();
    Click(form->U_Apply);
    ASSERT_EQ(Sent().size(), 1u);
    // Byte 0 = 0 is the configuration write, and byte 2 is the divisor, 77 by default.
    EXPECT_EQ(FirstSeven(Sent()[0]), (std::array<std::uint8_t, 7>{0, 1, 77, 8, 0, 0, 0}));
    EXPECT_TRUE(form->U_Start->isEnabled());
    EXPECT_EQ(form->U_Start->text(), "Start");
    EXPECT_EQ(form->PanelText(3), "USART Starting");
    EXPECT_EQ(ActiveChannel, 1);
    EXPECT_EQ(UsartRunning, 0);
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_TRUE(board->UsartConfigured());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UsartPage, ApplySendsEachSetting) {
    struct Case {
        QString speed;
        int dataBits, stopBits, parity, mode;
        std::array<std::uint8_t, 7> bytes;
    };
    // The cases fit a divisor of 750000 / speed, rounded down, minus 1. For example, 2919 gives
    // 256.9, so 255; 4800 gives 156, so 155; " $2580" is hex 9600, giving 78, so 77, with its
    // leading blank accepted. Bytes 3..6 follow D_bits (5 plus its index), S_bits, Par and U_mode.
    const Case cases[] = {
        {"2919", 3, 0, 0, 0, {0, 1, 255, 8, 0, 0, 0}},  // the slowest speed
        {"750000", 3, 0, 0, 0, {0, 1, 0, 8, 0, 0, 0}},  // quotient exactly 1, the fastest
        {"4800", 4, 1, 2, 1, {0, 1, 155, 9, 1, 2, 1}},
        {" $2580", 0, 0, 1, 0, {0, 1, 77, 5, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed.toStdString());
        form->U_speed->setText(c.speed);
        form->D_bits->setCurrentIndex(c.dataBits);
        form->S_bits->setCurrentIndex(c.stopBits);
        form->Par->setCurrentIndex(c.parity);
        form->U_mode->setCurrentIndex(c.mode);
        ClearSent();
        form->Guarded([this] { form->U_ApplyClick(); });
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(FirstSeven(Sent()[0]), c.bytes);
    }
    EXPECT_TRUE(errors.isEmpty());
}

// The board's own rate fits 750000 / (divisor + 1). 115200 gets divisor 5 and runs at 125000
// bit/s, 8.5 % high, so it warns; "$38400" is hex 230400, with divisor 2 and 250000 bit/s. 57600
// runs at about 57692 and 250000 is exact, so neither warns.
TEST_F(UsartPage, ApplyWarnsWhenTheBoardsRateIsFarFromTheSpeedButConfiguresIt) {
    const struct {
        QString speed;
        std::uint8_t divisor;
        QString warning;  // empty: none
    } cases[] = {
        {"115200", 5,
         "The board runs at 125000 bit/s, 8.5 % above 115200 bit/s; most devices need the two within 2 %."},
        {"$38400", 2,
         "The board runs at 250000 bit/s, 8.5 % above 230400 bit/s; most devices need the two within 2 %."},
        {"57600", 12, ""},
        {"250000", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed.toStdString());
        // Cleared for each case, so a case sees only its own warning; a warning never stops the
        // record or Start.
        warnings.clear();
        form->U_speed->setText(c.speed);
        ClearSent();
        Click(form->U_Apply);
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Sent()[0][2], c.divisor);
        EXPECT_TRUE(form->U_Start->isEnabled());
        EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList{} : QStringList{c.warning});
    }
    EXPECT_TRUE(errors.isEmpty());
}

// With the board gone, Apply sends nothing, takes no channel (ActiveChannel stays 0) and leaves
// panel 3 as it was.
TEST_F(UsartPage, ApplyWithoutBoardSendsNothing) {
    const QString panel3 = form->PanelText(3);
    platform->Unplug(boardIndex);
    ClearSent();
    Click(form->U_Apply);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(form->U_Start->isEnabled());
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_EQ(form->PanelText(3), panel3);
    EXPECT_TRUE(errors.isEmpty());
}

// Parse errors and out-of-range speeds are both reported before anything is sent. 2918 falls just
// outside because 750000 / 2918 rounds down to 257, and 257 minus 1 gives a divisor of 256, which
// does not fit a byte.
TEST_F(UsartPage, ApplyWithBadSpeedShowsErrorAndKeepsChannel) {
    struct Case {
        QString speed;
        QString error;
    };
    // An inner blank, as in "96 00", is refused, though a leading blank is accepted in
    // ApplySendsEachSetting.
    const Case cases[] = {
        {"abc", "'abc' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"96 00", "'96 00' is not a valid integer value"},
        // Speeds whose divisor does not fit the board's byte.
        {"2400", "Speed must be between 2919 and 750000 bit/s"},
        {"2918", "Speed must be between 2919 and 750000 bit/s"},
        {"750001", "Speed must be between 2919 and 750000 bit/s"},
        {"1000000", "Speed must be between 2919 and 750000 bit/s"},
        {"0", "Speed must be between 2919 and 750000 bit/s"},
        {"-9600", "Speed must be between 2919 and 750000 bit/s"},
        {"268435456", "Speed must be between 2919 and 750000 bit/s"},
    };
    const QString panel3 = form->PanelText(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed.toStdString());
        // Reset each round to show that Apply claims the channel even when it then rejects the
        // speed.
        ActiveChannel = 0;
        errors.clear();
        form->U_speed->setText(c.speed);
        ClearSent();
        Click(form->U_Apply);
        EXPECT_EQ(errors, QStringList{c.error});
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(ActiveChannel, 1);
        EXPECT_FALSE(form->U_Start->isEnabled());
        EXPECT_EQ(form->PanelText(3), panel3);
    }
}

TEST_F(UsartPage, StartCarriesConfigurationThenStopReverses) {
    // These settings are applied so the Start record can be seen carrying them: 9 in byte 3 and 1
    // in byte 5.
    form->D_bits->setCurrentIndex(4);
    form->Par->setCurrentIndex(1);
    Click(form->U_Apply);

    ClearSent();
    Click(form->U_Start);
    ASSERT_EQ(Sent().size(), 1u);
    // UsartStart sets bytes 0 and 2; the configuration rides along in 1 and 3..6.
    EXPECT_EQ(FirstSeven(Sent()[0]), (std::array<std::uint8_t, 7>{1, 1, 1, 9, 0, 1, 0}));
    EXPECT_EQ(form->U_Start->text(), "Stop");
    EXPECT_FALSE(form->U_Apply->isEnabled());
    EXPECT_TRUE(form->U_Send->isEnabled());
    EXPECT_TRUE(form->U_Save->isEnabled());
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_EQ(form->PanelText(3), "USART Started");
    EXPECT_EQ(ActiveChannel, 1);
    EXPECT_EQ(UsartRunning, 1);
    EXPECT_TRUE(board->UsartStarted());

    // A second click on the same button stops: byte 2 = 0, the channel is released and the poller
    // halts, while Save stays enabled.
    ClearSent();
    Click(form->U_Start);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0][0], 1);
    EXPECT_EQ(Sent()[0][2], 0);
    EXPECT_EQ(form->U_Start->text(), "Start");
    EXPECT_TRUE(form->U_Start->isEnabled());
    EXPECT_TRUE(form->U_Apply->isEnabled());
    EXPECT_FALSE(form->U_Send->isEnabled());
    EXPECT_TRUE(form->U_Save->isEnabled());
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(form->PanelText(3), "STOPPED");
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_EQ(UsartRunning, 0);
    EXPECT_FALSE(board->UsartStarted());
}

// With the board unplugged, Start sends no record, drops the channel and leaves the page stopped
// with its caption "Start".
TEST_F(UsartPage, StartWithoutBoardOnlyClearsChannel) {
    Click(form->U_Apply);
    platform->Unplug(boardIndex);
    ClearSent();
    Click(form->U_Start);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_EQ(UsartRunning, 0);
    EXPECT_EQ(form->U_Start->text(), "Start");
    EXPECT_TRUE(form->U_Apply->isEnabled());
    EXPECT_FALSE(form->U_Send->isEnabled());
    EXPECT_FALSE(form->Timer2->isActive());
}

// Once the poller notices the missing board, UsartRunning is cleared, so the caption and the next
// Start click agree after the board returns.
TEST_F(UsartPage, AfterUnplugAndReplugStartStartsAsItsCaptionSays) {
    ApplyAndStart();
    platform->Unplug(boardIndex);
    form->Timer2Timer();  // the poller loses the board
    EXPECT_EQ(ActiveChannel, 0);
    // Timer1Timer is ticked at most three times until panel 2 reads "No Device". The bound keeps
    // the test from looping forever.
    for (int i = 0; i < 3 && form->PanelText(2) != "No Device"; ++i) form->Timer1Timer();
    ASSERT_EQ(form->PanelText(2), "No Device");
    EXPECT_EQ(UsartRunning, 0);
    EXPECT_FALSE(form->U_Start->isEnabled());
    EXPECT_EQ(form->U_Start->text(), "Start");  // the caption follows the cleared flag

    platform->Replug(boardIndex);
    // The same bounded wait, now for Apply to come back after Replug.
    for (int i = 0; i < 3 && !form->U_Apply->isEnabled(); ++i) form->Timer1Timer();
    ASSERT_TRUE(form->U_Apply->isEnabled());
    Click(form->U_Apply);
    ClearSent();
    Click(form->U_Start);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0][0], 1);
    EXPECT_EQ(Sent()[0][2], 1);  // UsartStart, not UsartStop
    EXPECT_EQ(form->U_Start->text(), "Stop");
    EXPECT_EQ(UsartRunning, 1);
    EXPECT_TRUE(form->Timer2->isActive());
}

// Leaving the page and coming back releases the channel and stops the poller, but UsartRunning
// stays set. The caption therefore still says "Stop", and the next click sends the stop record.
TEST_F(UsartPage, AfterAPageChangeTheNextStartClickStops) {
    ApplyAndStart();
    form->sPageControl1->setCurrentIndex(1);
    form->sPageControl1->setCurrentIndex(0);
    ASSERT_EQ(ActiveChannel, 0);
    ASSERT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(form->U_Start->text(), "Stop");

    ClearSent();
    Click(form->U_Start);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0][0], 1);
    EXPECT_EQ(Sent()[0][2], 0);  // UsartStop: the flag decides, still set
    EXPECT_EQ(form->U_Start->text(), "Start");
    EXPECT_EQ(UsartRunning, 0);
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_FALSE(board->UsartStarted());
}

// Each transmitted byte comes back on the receive side. Every Timer2 tick takes one byte, appends
// it as its own line and answers with an ack record, so five bytes need five ticks.
TEST_F(UsartPage, TextThroughLoopbackComesBackOneLinePerTick) {
    ApplyAndStart();
    form->U_Data->setText("S Hello");
    ClearSent();
    // The send leaves the entry in U_Data, lists it once in U_Trans and keeps Timer2 running.
    Click(form->U_Send);
    EXPECT_EQ(TransmittedData(), (Bytes{'H', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(ListedEntries(), QStringList{"S Hello"});
    EXPECT_EQ(form->U_Data->text(), "S Hello");
    EXPECT_EQ(StepCounter, 8);
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_EQ(form->PanelText(5), "T ---->");
    ASSERT_TRUE(ReceivedLines().isEmpty());

    ClearSent();
    for (int i = 0; i < 5; ++i) form->Timer2Timer();
    EXPECT_EQ(ReceivedLines(), (QStringList{"H", "e", "l", "l", "o"}));
    EXPECT_EQ(form->PanelText(4), "R <----");
    ASSERT_EQ(Sent().size(), 5u);
    for (const auto& r : Sent()) {
        EXPECT_EQ(r[0], 6);  // UsartAck
        EXPECT_EQ(r[1], 1);
        EXPECT_EQ(r[8], 0);
        EXPECT_EQ(r[9], 0);
    }
    EXPECT_EQ(board->UsartPending(), 0u);

    // Nothing waiting: the tick adds no line and sends nothing.
    ClearSent();
    // Panel 4 gets a marker, so the check below can tell that the idle tick did not write "R
    // <----" again.
    form->SetPanelText(4, "----");
    form->Timer2Timer();
    EXPECT_EQ(ReceivedLines().size(), 5);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(form->PanelText(4), "----");
}

// Traced from the cases: a one-character entry goes out as that character ("7" is 0x37). A leading
// S or s sends the rest as text after dropping one blank, so "S " sends nothing and "s  " sends
// one space. Anything else is blank-separated hex, where a one-digit group is a byte of its own
// and longer groups are read two digits at a time. Non-ASCII text goes out as one byte per letter.
TEST_F(UsartPage, SendEntryForms) {
    struct Case {
        QString entry;
        Bytes data;
        int listed;
    };
    const Case cases[] = {
        {"48 69", {0x48, 0x69}, 1},
        {"00  11", {0x00, 0x11}, 1},
        {"1 2 3", {0x01, 0x02, 0x03}, 1},
        {"AABBCC", {0xAA, 0xBB, 0xCC}, 1},
        {" 12", {0x12}, 1},
        {"7", {0x37}, 1},
        {"S", {0x53}, 1},
        {"sABC", {'A', 'B', 'C'}, 1},
        {"S ", {}, 1},
        {"s  ", {0x20}, 1},
        {QString::fromUtf8("S Привет"), {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, 1},
        {QString::fromUtf8("S a\U0001F600b"), {'a', '?', 'b'}, 1},  // one character, one '?'
        {QString::fromUtf8("\U0001F600"), {'?'}, 1},
    };
    ApplyAndStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        // Cleared per case, so ListedEntries shows only this case's entry.
        form->U_Trans->clear();
        SendEntry(c.entry);
        EXPECT_EQ(TransmittedData(), c.data);
        // There is one record per data byte, so "S " writes none.
        EXPECT_EQ(Sent().size(), c.data.size());
        // QStringList(n, s) builds c.listed copies of the entry. Each case lists its entry once,
        // even when it sends no bytes.
        EXPECT_EQ(ListedEntries(), QStringList(c.listed, c.entry).toList());
    }
    EXPECT_TRUE(errors.isEmpty());
}

// Only Apply runs here, without Start. The transmit records rewrite just bytes 0, 2 and 7 of the
// exchange buffer, so byte 1, bytes 3..6 and the 0x5A placed in byte 8 survive in both records.
TEST_F(UsartPage, TransmitKeepsOtherBytesOfTheRecord) {
    Click(form->U_Apply);  // leaves byte 1 = 1 and bytes 3..6 = 8, 0, 0, 0
    Exchange[8] = 0x5A;
    Exchange[9] = 0;
    SendEntry("A5 3C");
    ASSERT_EQ(Sent().size(), 2u);
    for (const auto& r : Sent()) {
        EXPECT_EQ(FirstSeven(r), (std::array<std::uint8_t, 7>{1, 1, 2, 8, 0, 0, 0}));
        EXPECT_EQ(r[8], 0x5A);
    }
    EXPECT_EQ(Sent()[0][7], 0xA5);
    EXPECT_EQ(Sent()[1][7], 0x3C);
}

TEST_F(UsartPage, EntriesWithNothingToSendChangeNothing) {
    // Save is disabled and panel 5 marked beforehand, so a send that went ahead would show by
    // re-enabling Save or writing panel 5. Start is never pressed here, so Timer2 stays off.
    form->U_Save->setEnabled(false);
    form->SetPanelText(5, "----");
    for (const QString entry : {"", "   "}) {
        SCOPED_TRACE("'" + entry.toStdString() + "'");
        SendEntry(entry);
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(ListedEntries().isEmpty());
        EXPECT_FALSE(form->Timer2->isActive());
        EXPECT_FALSE(form->U_Save->isEnabled());
        EXPECT_EQ(form->PanelText(5), "----");
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UsartPage, MalformedHexEntryIsRefusedNamingTheColumn) {
    struct Case {
        QString entry;
        QString error;
    };
    // Columns count from 1: the first bad character in "12 zz" is column 4, and the odd group
    // "123" starts at column 1. A refused entry sends nothing and is not listed.
    const Case cases[] = {
        {"123 45", "Hex group at column 1 has an odd number of digits"},
        {"12 zz", "Character at column 4 is not a hex digit or a blank"},
        {QString::fromUtf8("12 Ж4"), "Character at column 4 is not a hex digit or a blank"},
    };
    ApplyAndStart();
    form->SetPanelText(5, "----");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        errors.clear();
        SendEntry(c.entry);
        EXPECT_EQ(errors, QStringList{c.error});
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(ListedEntries().isEmpty());
        EXPECT_TRUE(form->Timer2->isActive());  // the poller goes on receiving
        EXPECT_EQ(form->PanelText(5), "----");
    }
}

// With the board gone, the send stops Timer2, releases the channel and writes neither a record nor
// a list entry.
TEST_F(UsartPage, SendWithoutBoardPausesPollerAndSendsNothing) {
    ApplyAndStart();
    platform->Unplug(boardIndex);
    form->SetPanelText(5, "----");
    SendEntry("12 34");
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(ListedEntries().isEmpty());
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(ActiveChannel, 0);
    EXPECT_EQ(form->PanelText(5), "----");
}

// The caption names the view the button switches to. Lines already in U_Rec keep the form they
// were written in.
TEST_F(UsartPage, HexToggleChangesOnlyLaterLines) {
    ApplyAndStart();
    Click(form->U_Hex);
    EXPECT_EQ(form->U_Hex->text(), "ASCII");
    EXPECT_EQ(UsartHexView, 1);
    board->InjectUsartReceive({10, 0xFF});
    form->Timer2Timer();
    form->Timer2Timer();
    EXPECT_EQ(ReceivedLines(), (QStringList{"0A", "FF"}));

    Click(form->U_Hex);
    EXPECT_EQ(form->U_Hex->text(), "HEX");
    EXPECT_EQ(UsartHexView, 0);
    // Four bytes are queued, so four ticks are needed. 0xC0 shows as a Cyrillic letter.
    board->InjectUsartReceive({10, 0x00, 0xC0, 'z'});
    for (int i = 0; i < 4; ++i) form->Timer2Timer();
    // Control characters show as their pictures, so each byte is one line.
    EXPECT_EQ(ReceivedLines(),
              (QStringList{"0A", "FF", QString(QChar(0x240A)), QString(QChar(0x2400)), QString::fromUtf8("А"), "z"}));
}

}  // namespace
