// The transfer panes of the three bus pages on the simulated board: Clear,
// Save (through the test's answer to the save dialog), a press on the
// transmit list and Enter in the entry field.

#include <QClipboard>
#include <QDir>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include "log/ReceiveMemo.h"
#include <QPushButton>
#include <QScrollBar>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include "FormFixture.h"
#include "core/UsartReceiveLine.h"
#include "log/LocalDateTimeText.h"
#include "log/TransferList.h"

using namespace std::string_literals;

namespace {

// One page's controls and handlers, so a case can run on every page.
struct Page {
    // Each field is a member pointer into TForm1, so one test body reaches the same control on any
    // page through form.get()->*field.
    const char* name;
    // The text expected before the date-time on the log's first line, including its trailing
    // spaces.
    std::string headerWord;
    QLineEdit* TForm1::*entry;
    QPushButton* TForm1::*send;
    TransferList* TForm1::*transmit;
    ReceiveMemo* TForm1::*receive;
    QPushButton* TForm1::*clear;
    QPushButton* TForm1::*save;
    // The handlers are called directly, without a mouse event.
    void (TForm1::*saveClick)();
    void (TForm1::*transMouseDown)();
};

// The order is USART, SPI, I2C. The tests use kPages[0], [1] and [2] by index for those pages.
const Page kPages[] = {
    {"USART", "USART   ", &TForm1::U_Data, &TForm1::U_Send, &TForm1::U_Trans, &TForm1::U_Rec, &TForm1::sButton3,
     &TForm1::U_Save, &TForm1::U_SaveClick, &TForm1::U_TransMouseDown},
    {"SPI", "SPI   ", &TForm1::S_Data, &TForm1::S_Send, &TForm1::S_Trans, &TForm1::S_Rec, &TForm1::sButton11,
     &TForm1::S_Save, &TForm1::S_SaveClick, &TForm1::S_TransMouseDown},
    {"I2C", "I2C   ", &TForm1::I_Data, &TForm1::I_Send, &TForm1::I_Trans, &TForm1::I_Rec, &TForm1::sButton23,
     &TForm1::I_Save, &TForm1::I_SaveClick, &TForm1::I_TransMouseDown},
};

QStringList ListLines(const TransferList* list) {
    QStringList lines;
    // line(row) gives the whole stored line, not the shortened text a row shows.
    for (int row = 0; row < list->count(); ++row) lines << list->line(row);
    return lines;
}

std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    const QByteArray bytes = file.readAll();
    // The length is passed explicitly, so NUL bytes in a log survive the copy.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class TransferPanes : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString PathIn(const QString& name) const { return dir.filePath(name); }

    void Fill(const Page& page, const QStringList& sent, const QStringList& received) {
        // Sent lines go to the transmit list, and received lines are appended to the receive pane
        // one line each.
        for (const QString& line : sent) (form.get()->*page.transmit)->addLine(line);
        for (const auto& line : received) (form.get()->*page.receive)->appendPlainText(line);
    }

    void Save(const Page& page) {
        // The handler runs through Guarded, as the other handler calls in these tests do; the
        // tests then read any error text from `errors`.
        form->Guarded([&] { (form.get()->*page.saveClick)(); });
    }

    // The file's first line is the header word and the date-time text of the
    // moment of the save; the test accepts the text of the second before or after.
    void ExpectLog(const Page& page, const QString& path, const std::string& afterHeaderLine, const QDateTime& before,
                   const QDateTime& after) {
        const std::string bytes = ReadBytes(path);
        // The body is compared from this LF on, so the expected text after the header starts with
        // "\n".
        const auto firstLineEnd = bytes.find('\n');
        ASSERT_NE(firstLineEnd, std::string::npos) << bytes;
        const std::string headerLine = bytes.substr(0, firstLineEnd);
        const std::string at0 = page.headerWord + LocalDateTimeText(before).toStdString();
        const std::string at1 = page.headerWord + LocalDateTimeText(after).toStdString();
        // The save may cross a second boundary, so the text of either the earlier or the later
        // moment is accepted.
        EXPECT_TRUE(headerLine == at0 || headerLine == at1) << headerLine;
        EXPECT_EQ(bytes.substr(firstLineEnd), afterHeaderLine);
    }

    QTemporaryDir dir;
};

TEST(LocalDateTimeText, LocaleShortDateAndLongTimeWithTheTimeLeftOutAtMidnight) {
    const QLocale locale = QLocale::system();
    const QDate date(2026, 1, 2);
    // Exactly midnight gives the short date alone, with no time and no trailing space.
    EXPECT_EQ(LocalDateTimeText(QDateTime(date, QTime(0, 0))), locale.toString(date, QLocale::ShortFormat));
    const QString datePart = locale.toString(date, QLocale::ShortFormat) + " ";
    // One millisecond past midnight already shows a time, so only 00:00:00.000 leaves it out.
    for (const QTime time : {QTime(0, 0, 0, 1), QTime(0, 0, 1), QTime(23, 59, 59)}) {
        const QDateTime moment(date, time);
        const QString text = LocalDateTimeText(moment);
        EXPECT_TRUE(text.startsWith(datePart)) << text.toStdString();
        // The seconds appear zero-padded after a colon, for example ":01" and ":59", so the long
        // time format is used.
        EXPECT_TRUE(text.contains(QStringLiteral(":%1").arg(time.second(), 2, 10, QChar(u'0')))) << text.toStdString();
        // Wall-clock time only: no time-zone name after it.
        const QString zone = moment.timeZoneAbbreviation();
        if (!zone.isEmpty()) EXPECT_FALSE(text.contains(zone)) << text.toStdString();
        // There is no leading or trailing space, for example none where a time-zone name would
        // have been.
        EXPECT_EQ(text, text.trimmed());
    }
}

// The body after the header line when both panes are empty: the section headings end in LF, and
// only END ends in CR LF.
const std::string kEmptyBody = "\n\n***Transmitted***\n\n***Recieved***\n\nEND\r\n";

TEST_F(TransferPanes, SaveWritesEachPagesHeaderWordAndPanesInTheLogLayout) {
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        const QString empty = PathIn(QString("%1-empty.txt").arg(page.name));
        const QString full = PathIn(QString("%1-full.txt").arg(page.name));

        // The fixture answers the next save dialog with this path.
        nextSaveFileName = empty;
        auto before = QDateTime::currentDateTime();
        Save(page);
        ExpectLog(page, empty, kEmptyBody, before, QDateTime::currentDateTime());

        Fill(page, {"00 11", "S Hi"}, {"41", "42"});
        nextSaveFileName = full;
        before = QDateTime::currentDateTime();
        Save(page);
        // Each list line and received line ends in CR LF, while the headings and the blank lines
        // around them keep LF.
        ExpectLog(page, full, "\n\n***Transmitted***\n00 11\r\nS Hi\r\n\n***Recieved***\n41\r\n42\r\n\nEND\r\n", before,
                  QDateTime::currentDateTime());
        // Saving does not clear the panes.
        EXPECT_EQ(ListLines(form.get()->*page.transmit), QStringList({"00 11", "S Hi"}));
        EXPECT_EQ((form.get()->*page.receive)->toPlainText(), "41\n42");
    }
    // Two saves on each of the three pages make 6.
    EXPECT_EQ(saveDialogCalls, 6);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, LogHoldsWindows1251BytesAndReceivedControlCharactersAsThemselves) {
    // The USART character view shows NUL, LF, CR and DEL as control pictures.
    form->U_Trans->addLine(QString::fromUtf16(u"S \u041F\u0440\u0438\u0432\u0435\u0442 \u20AC"));
    for (const char16_t* shown : {u"\u2400", u"\u240A", u"\u240D", u"\u2421", u"\u0416", u"A"}) {
        form->U_Rec->appendPlainText(QString::fromUtf16(shown));
    }
    // On the SPI page a typed picture is just a character outside the code page.
    form->S_Rec->setPlainText(QString::fromUtf16(u"\u240A \u0451"));

    nextSaveFileName = PathIn("usart.txt");
    auto before = QDateTime::currentDateTime();
    form->Guarded([&] { form->U_SaveClick(); });
    // The four control pictures are written as the NUL, LF, CR and DEL bytes themselves, each
    // followed by CR LF. The s suffix on one piece makes the whole concatenated literal a
    // std::string, so the NUL byte inside it is kept.
    ExpectLog(kPages[0], PathIn("usart.txt"),
              "\n\n***Transmitted***\nS \xCF\xF0\xE8\xE2\xE5\xF2 \x88\r\n\n***Recieved***\n"
              "\0\r\n"s
              "\n\r\n"
              "\r\r\n"
              "\x7F\r\n"
              "\xC6\r\n"
              "A\r\n"
              "\nEND\r\n",
              before, QDateTime::currentDateTime());

    nextSaveFileName = PathIn("spi.txt");
    before = QDateTime::currentDateTime();
    form->Guarded([&] { form->S_SaveClick(); });
    // On the SPI page the picture is just a character outside the code page, so it becomes '?'.
    // The pane was set without a final line end, so its last line gets no CR LF before "\nEND".
    ExpectLog(kPages[1], PathIn("spi.txt"), "\n\n***Transmitted***\n\n***Recieved***\n? \xB8\nEND\r\n", before,
              QDateTime::currentDateTime());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, TypedReceiveTextIsWrittenAsThePaneHoldsIt) {
    // The SPI and I2C receive panes accept typing; what they hold is what is
    // saved: every line end as CR LF, and a last line typed without a line
    // end without one. Lines the program appends after it start a new line.
    struct Case {
        const char* typed;
        const char* appended;
        std::string received;
    } cases[] = {
        {"12\nnote\n\n34", nullptr, "12\r\nnote\r\n\r\n34"},
        {"12\nnote\n", nullptr, "12\r\nnote\r\n"},
        {"note", "7", "note\r\n7\r\n"},
    };
    for (const auto& c : cases) {
        // setPlainText stands for typed text: what the pane holds is written as it stands.
        form->I_Rec->setPlainText(c.typed);
        if (c.appended) form->I_Rec->appendPlainText(c.appended);
        nextSaveFileName = PathIn("i2c.txt");
        const auto before = QDateTime::currentDateTime();
        form->Guarded([&] { form->I_SaveClick(); });
        // For the third case "note" + "7" gives "note\r\n7\r\n": the append first closed the typed
        // line.
        ExpectLog(kPages[2], PathIn("i2c.txt"), "\n\n***Transmitted***\n\n***Recieved***\n" + c.received + "\nEND\r\n",
                  before, QDateTime::currentDateTime());
    }
}

TEST_F(TransferPanes, TypingIntoTheSpiPaneIsSavedAndTheUsartPaneRefusesIt) {
    form->S_Rec->appendPlainText("5");
    form->S_Rec->setFocus();
    form->S_Rec->setCursorPosition(form->S_Rec->text().size());
    QTest::keyClicks(form->S_Rec, "ok");
    QTest::keyClick(form->S_Rec, Qt::Key_Backspace);
    QTest::keyClick(form->S_Rec, Qt::Key_Return);
    // After "5\n" the caret is at the end. Typing "ok" gives "5\nok", Backspace gives "5\no", and
    // Return adds a line end.
    EXPECT_EQ(form->S_Rec->text(), "5\no\n");

    form->U_Rec->appendPlainText("41");
    form->U_Rec->setCursorPosition(0);
    QTest::keyClicks(form->U_Rec, "x");
    QTest::keyClick(form->U_Rec, Qt::Key_Delete);
    // In the read-only USART pane neither the typed "x" nor Delete at position 0 changes the text.
    EXPECT_EQ(form->U_Rec->text(), "41\n");

    // Select all and copy work on the read-only pane.
    QTest::keyClick(form->U_Rec, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->U_Rec, Qt::Key_C, Qt::ControlModifier);
    // The copied text keeps the pane's final line end.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "41\n");
}

TEST_F(TransferPanes, CancellingTheDialogWritesNothingAndKeepsThePanes) {
    Fill(kPages[0], {"00 11"}, {"41"});
    // An empty name stands for a cancelled dialog.
    nextSaveFileName.clear();
    form->Guarded([&] { form->U_SaveClick(); });
    EXPECT_EQ(saveDialogCalls, 1);
    // Cancelling created no file at all in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(ListLines(form->U_Trans), QStringList({"00 11"}));
    EXPECT_EQ(form->U_Rec->toPlainText(), "41");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TransferPanes, SavingTwiceToTheSameNameReplacesTheFirstFile) {
    const QString path = PathIn("Data.txt");
    nextSaveFileName = path;
    Fill(kPages[1], {"A10h R", "A11h R", "A12h 5"}, {"1", "2", "3", "4"});
    form->Guarded([&] { form->S_SaveClick(); });
    const auto firstSize = QFileInfo(path).size();

    // sButton11 is the SPI page's Clear button, so the second save holds only the new line.
    form->Guarded([&] { form->sButton11Click(); });
    Fill(kPages[1], {"A1h R"}, {});
    const auto before = QDateTime::currentDateTime();
    form->Guarded([&] { form->S_SaveClick(); });
    ExpectLog(kPages[1], path, "\n\n***Transmitted***\nA1h R\r\n\n***Recieved***\n\nEND\r\n", before,
              QDateTime::currentDateTime());
    // The second file is smaller than the first, so it replaced the first file rather than being
    // added to it.
    EXPECT_LT(QFileInfo(path).size(), firstSize);
    // Nothing but the log itself is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Data.txt"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, AFileThatCannotBeWrittenShowsTheErrorAndLeavesTheOldFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // A name so long that no temporary file fits beside it: the log cannot be
    // written, while an older file of that name exists.
    const QString longName = QString(250, QChar('a'));
    // The older file exists beside the long name; its content is checked after the failed saves.
    WriteBytes(PathIn(longName), "older log");

    struct Case {
        QString path;
        QString reason;
    } cases[] = {
        {PathIn("missing/Data.txt"), "No such file or directory"},
        {PathIn("folder"), "It is a folder"},
        // The error says that the older file was kept.
        {PathIn(longName), "File name too long. The existing file is unchanged."},
    };
    Fill(kPages[0], {"00 11"}, {"41"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        errors.clear();
        nextSaveFileName = c.path;
        form->Guarded([&] { form->U_SaveClick(); });
        // errors was cleared before each save, so it must hold exactly one message, with the path
        // in native separators.
        EXPECT_EQ(errors,
                  QStringList(
                      {QString("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(c.path), c.reason)}));
    }
    EXPECT_EQ(ReadBytes(PathIn(longName)), "older log");
    EXPECT_TRUE(QFileInfo(PathIn("folder")).isDir());
    // The failed save created no "missing" folder on the way.
    EXPECT_FALSE(QFileInfo::exists(PathIn("missing")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({longName, "folder"}));
    // Nothing was written inside the folder that was named as the target.
    EXPECT_TRUE(QDir(PathIn("folder")).isEmpty());
    // Nothing else changed.
    EXPECT_EQ(ListLines(form->U_Trans), QStringList({"00 11"}));
    EXPECT_EQ(form->U_Rec->toPlainText(), "41");
}

TEST_F(TransferPanes, LinesAppendedWhileTheDialogIsOpenAreNotInTheFile) {
    Fill(kPages[0], {"00 11"}, {"41"});
    const QString path = PathIn("Data.txt");
    // This replaces the dialog, and its body runs where the dialog would be open. The expected
    // file lacks the two added lines, so the save takes the panes' lines before asking for the
    // name, while the panes themselves keep them.
    form->AskSaveFileName = [&] {
        // The receive poller and a Send go on while the modal dialog is open.
        form->U_Trans->addLine("S late");
        form->U_Rec->appendPlainText("99");
        return path;
    };
    const auto before = QDateTime::currentDateTime();
    form->Guarded([&] { form->U_SaveClick(); });
    ExpectLog(kPages[0], path, "\n\n***Transmitted***\n00 11\r\n\n***Recieved***\n41\r\n\nEND\r\n", before,
              QDateTime::currentDateTime());
    EXPECT_EQ(ListLines(form->U_Trans), QStringList({"00 11", "S late"}));
    EXPECT_EQ(form->U_Rec->toPlainText(), "41\n99");
}

TEST_F(TransferPanes, ALongUsartCaptureIsSavedValueForValue) {
    // More lines than a save takes from the pane at once, every byte value in
    // both views: the character view's control pictures and code-page
    // characters are written as the bytes themselves, the hex view as shown.
    std::string received;
    for (int i = 0; i < 10'000; ++i) {
        // The value is cut to a byte. For example, i = 300 gives 2100 + 1 = 2101, which becomes
        // 53.
        const auto value = static_cast<unsigned char>(i * 7 + i / 256);
        // Every third line, including i = 300, is shown in the hex view.
        const bool hex = i % 3 == 0;
        form->U_Rec->appendPlainText(QString::fromStdU16String(UsartReceiveLine(value, hex)));
        // The hex view is expected as two upper-case, zero-padded digits, so 53 gives "35" and 10
        // gives "0A". The character view is expected as the raw byte.
        received += hex ? QStringLiteral("%1").arg(value, 2, 16, QChar(u'0')).toUpper().toStdString()
                        : std::string(1, static_cast<char>(value));
        received += "\r\n";
    }
    form->U_Trans->addLine("S x");
    nextSaveFileName = PathIn("long.txt");
    const auto before = QDateTime::currentDateTime();
    form->Guarded([&] { form->U_SaveClick(); });
    ExpectLog(kPages[0], PathIn("long.txt"),
              "\n\n***Transmitted***\nS x\r\n\n***Recieved***\n" + received + "\nEND\r\n", before,
              QDateTime::currentDateTime());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, SentRowsGiveBackTheirLinesWholeForReuseAndSave) {
    // ASCII, the code page's letters, a character outside it (a surrogate
    // pair), a lone surrogate, an empty line.
    const QStringList lines = {"00 1F a5", QString::fromUtf16(u"S \u041F\u0440\u0438"),
                               QString::fromUtf16(u"S \U0001F600"), QString::fromUtf16(u"S \xD800x"), ""};
    for (const QString& line : lines) form->U_Trans->addLine(line);
    EXPECT_EQ(ListLines(form->U_Trans), lines);

    form->U_Trans->setCurrentRow(1);
    // Row 1 is chosen, and the press puts its whole line back into the entry unaltered.
    form->Guarded([&] { form->U_TransMouseDown(); });
    EXPECT_EQ(form->U_Data->text(), lines[1]);

    nextSaveFileName = PathIn("rows.txt");
    const auto before = QDateTime::currentDateTime();
    form->Guarded([&] { form->U_SaveClick(); });
    // The surrogate pair counts as one character, so it becomes a single '?' ("S ?"). The lone
    // surrogate also becomes '?', and the empty line still ends in CR LF.
    ExpectLog(kPages[0], PathIn("rows.txt"),
              "\n\n***Transmitted***\n00 1F a5\r\nS \xCF\xF0\xE8\r\nS ?\r\nS ?x\r\n\r\n\n***Recieved***\n\nEND\r\n",
              before, QDateTime::currentDateTime());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, ClearEmptiesOnlyItsOwnPagesPanes) {
    ConnectBoard();
    for (const Page& cleared : kPages) {
        SCOPED_TRACE(cleared.name);
        for (const Page& page : kPages) {
            (form.get()->*page.transmit)->clear();
            (form.get()->*page.receive)->clear();
            Fill(page, {QString(page.name) + " sent"}, {QString(page.name) + " received"});
            (form.get()->*page.entry)->setText("entry");
        }
        // Recorded so the check below can show that Clear leaves the Save button's state alone.
        const bool saveEnabled = (form.get()->*cleared.save)->isEnabled();
        // Emptied here, so the check below shows that Clear sent nothing to the board.
        ClearSent();
        Click(form.get()->*cleared.clear);
        for (const Page& page : kPages) {
            if (&page == &cleared) {
                EXPECT_EQ((form.get()->*page.transmit)->count(), 0);
                EXPECT_TRUE((form.get()->*page.receive)->toPlainText().isEmpty());
            } else {
                EXPECT_EQ(ListLines(form.get()->*page.transmit), QStringList({QString(page.name) + " sent"}));
                EXPECT_EQ((form.get()->*page.receive)->toPlainText(), QString(page.name) + " received");
            }
            // Clear leaves the entries of all three pages untouched.
            EXPECT_EQ((form.get()->*page.entry)->text(), "entry");
        }
        EXPECT_EQ((form.get()->*cleared.save)->isEnabled(), saveEnabled);
        EXPECT_TRUE(Sent().empty());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, ClickingTheSecondListedLineFillsOnlyThatPagesEntry) {
    form->show();
    for (const char* line : {"00 11", "S Hi", "7"}) form->U_Trans->addLine(line);
    form->U_Data->setText("typed");
    form->S_Data->setText("spi entry");
    form->I_Data->setText("i2c entry");
    // rowRect is in viewport coordinates, so its centre can be clicked on the viewport directly.
    const QRect row = form->U_Trans->rowRect(1);
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(form->U_Trans->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(form->U_Data->text(), "S Hi");
    EXPECT_EQ(form->S_Data->text(), "spi entry");
    EXPECT_EQ(form->I_Data->text(), "i2c entry");
    EXPECT_EQ(ListLines(form->U_Trans), QStringList({"00 11", "S Hi", "7"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, PressWithAnotherButtonKeepsTheSelectionAndCopiesTheSelectedLine) {
    form->show();
    for (const char* line : {"00 11", "S Hi", "7"}) form->U_Trans->addLine(line);
    const QRect first = form->U_Trans->rowRect(0);
    const QRect third = form->U_Trans->rowRect(2);
    QTest::mouseClick(form->U_Trans->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(form->U_Data->text(), "00 11");
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        form->U_Data->setText("typed");
        // A right or middle press on the third row leaves row 0 current and refills the entry with
        // row 0's line, not with the line under the pointer.
        QTest::mouseClick(form->U_Trans->viewport(), button, {}, third.center());
        EXPECT_EQ(form->U_Trans->currentRow(), 0);
        EXPECT_EQ(form->U_Data->text(), "00 11");
    }
    // Ctrl on the chosen line keeps it chosen rather than clearing the selection.
    form->U_Data->setText("typed");
    QTest::mouseClick(form->U_Trans->viewport(), Qt::LeftButton, Qt::ControlModifier, first.center());
    // A Ctrl-click on the row already chosen keeps exactly one row selected.
    EXPECT_EQ(form->U_Trans->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(form->U_Data->text(), "00 11");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, APressBelowTheLinesKeepsTheSelectionAndLeavesTheEntry) {
    form->show();
    for (const char* line : {"00 11", "S Hi"}) form->U_Trans->addLine(line);
    const QRect second = form->U_Trans->rowRect(1);
    QTest::mouseClick(form->U_Trans->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(form->U_Data->text(), "S Hi");
    // Three pixels above the viewport's bottom edge, below both rows.
    const QPoint below(second.center().x(), form->U_Trans->viewport()->height() - 3);
    ASSERT_FALSE(form->U_Trans->indexAt(below).isValid());
    form->U_Data->setText("typed");
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mouseClick(form->U_Trans->viewport(), button, {}, below);
        // A press there with either button keeps row 1 current and leaves the typed entry alone.
        EXPECT_EQ(form->U_Trans->currentRow(), 1);
        EXPECT_EQ(form->U_Data->text(), "typed");
    }
    // A double-click below the rows also leaves the entry alone.
    QTest::mouseDClick(form->U_Trans->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(form->U_Data->text(), "typed");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, EntriesAreNeverCutAndLongListRowsShowShortenedButKeepTheWholeLine) {
    form->show();
    // A QLineEdit cuts text at 32767 characters by default. A million characters shows the entries
    // take more, whether the text is set or inserted.
    const QString million(1'000'000, QChar('4'));
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        QLineEdit* entry = form.get()->*page.entry;
        entry->setText(million);
        EXPECT_EQ(entry->text().size(), million.size());
        entry->clear();
        entry->insert(million);  // as a paste
        EXPECT_EQ(entry->text().size(), million.size());
    }

    const QString longRow = QString(30'000, QChar('A')) + "END";
    // 100 rows of 30,003 characters each, where only the shortened text is measured for width.
    for (int i = 0; i < 100; ++i) form->U_Trans->addLine(longRow);
    EXPECT_EQ(form->U_Trans->line(0), longRow);
    // The row's width follows the shortened text, not the 30,000 characters.
    EXPECT_LT(form->U_Trans->rowRect(0).width(), 4000);
    // Long rows show the first kShownRowCharacters followed by an ellipsis (U+2026); short rows
    // show their whole text.
    EXPECT_EQ(ShownRowText(longRow), longRow.left(kShownRowCharacters) + QChar(0x2026));
    EXPECT_EQ(ShownRowText("00 11"), "00 11");
    // Choosing the row puts the whole line back into the entry.
    QTest::mouseClick(form->U_Trans->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(form->U_Data->text(), longRow);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, PressOnALineWithNoLineSelectedRaisesTheListErrorAndAPressOnNoLineDoesNothing) {
    form->show();
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        TransferList* list = form.get()->*page.transmit;
        QLineEdit* entry = form.get()->*page.entry;
        entry->setText("typed");

        // An empty list: the press changes nothing.
        errors.clear();
        // Pressing on an empty list raises no error and leaves the entry as typed.
        form->Guarded([&] { (form.get()->*page.transMouseDown)(); });
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_EQ(entry->text(), "typed");

        // Lines appended select none. A press below them hits no line and
        // does nothing, with any button; a right-button press on a line
        // finds none selected.
        for (const char* line : {"first", "second"}) list->addLine(line);
        const QRect last = list->rowRect(1);
        const QPoint below(last.center().x(), last.bottom() + 20);
        ASSERT_FALSE(list->indexAt(below).isValid());
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            QTest::mouseClick(list->viewport(), button, {}, below);
            QTest::mouseDClick(list->viewport(), button, {}, below);
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
        // Neither the appends nor the presses below the rows selected anything.
        EXPECT_EQ(list->selectedRow(), -1);
        EXPECT_EQ(entry->text(), "typed");
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, last.center());
        // The -1 in the message matches selectedRow() with no row selected, and the entry keeps
        // its text.
        EXPECT_EQ(errors, QStringList({"List index out of bounds (-1)"}));
        EXPECT_EQ(entry->text(), "typed");

        // After a line was chosen and the panes cleared, none is selected again.
        list->setCurrentRow(0);
        form->Guarded([&] { (form.get()->*page.transMouseDown)(); });
        // Once row 0 is current, the press fills the entry with "first".
        EXPECT_EQ(entry->text(), "first");
        list->clear();
        list->addLine("third");
        errors.clear();
        form->Guarded([&] { (form.get()->*page.transMouseDown)(); });
        // clear() dropped the selection along with the rows, so a press on the new line errs
        // again, and the entry keeps "first".
        EXPECT_EQ(errors, QStringList({"List index out of bounds (-1)"}));
        EXPECT_EQ(entry->text(), "first");
    }
}

TEST_F(TransferPanes, EnterInTheUsartEntryRunsSendEvenWithTheButtonDisabled) {
    ConnectBoard();
    form->U_Data->setText("41 42");
    // The button is disabled, but Enter must still send.
    form->U_Send->setEnabled(false);
    ClearSent();
    // Other keys are ordinary editing and send nothing.
    form->U_DataKeyDown(Qt::Key_A);
    EXPECT_TRUE(Sent().empty());

    QTest::keyClick(form->U_Data, Qt::Key_Return);
    std::vector<int> transmitted;
    for (const auto& record : Sent()) {
        // Only records matching these two fields are kept, and their byte at index 7 is collected.
        // For "41 42" the bytes must come out as 0x41 and then 0x42.
        if (record[0] == 1 && record[2] == 2) transmitted.push_back(record[7]);
    }
    EXPECT_EQ(transmitted, (std::vector<int>{0x41, 0x42}));
    EXPECT_EQ(ListLines(form->U_Trans), QStringList({"41 42"}));
    // Sending leaves the entry's text in place.
    EXPECT_EQ(form->U_Data->text(), "41 42");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(TransferPanes, EnterRunsEachPagesOwnSend) {
    ConnectBoard();
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        (form.get()->*page.send)->setEnabled(false);
    }
    form->S_Data->setText("A10h D05");
    form->I_Data->setText("A50 M10 D20");
    // Key_Enter (the keypad key) and Key_Return both send, each on its own page.
    QTest::keyClick(form->S_Data, Qt::Key_Enter);
    QTest::keyClick(form->I_Data, Qt::Key_Return);
    EXPECT_EQ(ListLines(form->S_Trans), QStringList({"A10h D05"}));
    EXPECT_EQ(ListLines(form->I_Trans), QStringList({"A50 M10 D20"}));
    // The USART list stays empty, so each Enter ran only its own page's send.
    EXPECT_EQ(form->U_Trans->count(), 0);
}

TEST_F(TransferPanes, EachListedLineEndsTheEntrysUndoHistoryButKeepsItsText) {
    ConnectBoard();
    form->show();
    const struct {
        const Page& page;
        QString line;
    } cases[] = {{kPages[0], "S " + QString(765, QChar('x'))}, {kPages[1], "A10h D05"}, {kPages[2], "A50 M10 D20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.name);
        QLineEdit* entry = form.get()->*c.page.entry;
        TransferList* list = form.get()->*c.page.transmit;
        for (int round = 0; round < 3; ++round) {
            // Select everything and paste the line over it, then Enter.
            entry->setFocus();
            entry->selectAll();
            QGuiApplication::clipboard()->setText(c.line);
            // Pasting with Ctrl+V adds an undo step, which the next check relies on.
            QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(entry->text(), c.line);
            ASSERT_TRUE(entry->isUndoAvailable());
            // The caret is put mid-line to show that Enter keeps its position as well as the text.
            entry->setCursorPosition(2);
            QTest::keyClick(entry, Qt::Key_Return);
            EXPECT_FALSE(entry->isUndoAvailable());
            EXPECT_EQ(entry->text(), c.line);
            EXPECT_EQ(entry->cursorPosition(), 2);
        }
        // Three rounds make three identical list lines, one for each Enter.
        EXPECT_EQ(ListLines(list), QStringList({c.line, c.line, c.line}));
        // Editing after a send is undone as before.
        QTest::keyClick(entry, Qt::Key_Z);
        EXPECT_TRUE(entry->isUndoAvailable());
        entry->undo();
        EXPECT_EQ(entry->text(), c.line);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

}  // namespace

TEST_F(TransferPanes, TransmitListsTakeTheThemesColours) {
    form->show();
    for (const char* line : {"00 11", "S Hi"}) form->U_Trans->addLine(line);
    form->U_Trans->setCurrentRow(1);
    // grab renders the viewport into an image, so the colours actually drawn can be read pixel by
    // pixel.
    const QImage shot = form->U_Trans->viewport()->grab().toImage();
    // Below the rows: the lists' background; the chosen row: the selection colour.
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() - 3)), QColor(228, 238, 241));
    const QRect chosen = form->U_Trans->rowRect(1);
    // The sample is taken two pixels inside the chosen row's right edge, away from its text at the
    // left.
    EXPECT_EQ(QColor(shot.pixel(chosen.right() - 2, chosen.center().y())), QColor(206, 120, 44));
}

// The list keeps nothing per row: where a row is drawn follows from its
// number. Rows sit one under the other at the theme's height, the keys move
// the current row and the list follows it, and a row wider than the list
// can be scrolled to.
TEST_F(TransferPanes, RowsStackAtOneHeightAndFollowTheKeysAndTheWidestRow) {
    form->show();
    TransferList* list = form->U_Trans;
    // Two-digit hex row texts, "00" to "63".
    for (int i = 0; i < 100; ++i) list->addLine(QString("%1").arg(i, 2, 16, QChar('0')));
    const int height = list->rowRect(0).height();
    EXPECT_EQ(height, 16);
    for (int row : {1, 5, 12}) {
        // Rows sit at fixed steps: for example, row 12 starts 12 × 16 = 192 pixels below row 0.
        EXPECT_EQ(list->rowRect(row).top(), list->rowRect(0).top() + row * height) << row;
        EXPECT_EQ(list->indexAt(list->rowRect(row).center()).row(), row) << row;
    }
    // The number of whole rows that fit in the viewport; PageDown from row 0 is expected to land
    // on this row.
    const int shown = list->viewport()->height() / height;
    ASSERT_GT(shown, 2);

    list->setFocus();
    list->setCurrentRow(0);
    const struct {
        Qt::Key key;
        int row;
    } moves[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 99},         {Qt::Key_Up, 98},
                 {Qt::Key_Home, 0}, {Qt::Key_PageDown, shown}, {Qt::Key_PageUp, 0}};
    for (const auto& move : moves) {
        QTest::keyClick(list, move.key);
        EXPECT_EQ(list->currentRow(), move.row) << move.key;
        EXPECT_EQ(list->selectedRow(), move.row) << move.key;
        // The current row is in view, whole.
        EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(move.row))) << move.key;
    }

    // Nothing to scroll sideways until a row is wider than the list.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    list->addLine(QString(200, QChar('W')));
    // Lets the list update its scroll range after the wide row was added.
    QApplication::processEvents();
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    // Scrolled fully right, row 0 starts left of the viewport and still reaches its right edge, so
    // rows span the widest row's width.
    EXPECT_LT(list->rowRect(0).left(), 0);
    EXPECT_GE(list->rowRect(0).right(), list->viewport()->width() - 1);

    // Clear forgets the widths and the rows.
    list->clear();
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(list->indexAt(QPoint(1, 1)).isValid());
}
