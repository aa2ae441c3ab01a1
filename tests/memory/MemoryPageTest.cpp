// The Memory page offscreen on the simulated board: each job from its
// button to the result shown, the job's slices with the monitor, the poller
// and auto-send kept off the bus, cancel, errors in the standard box, the
// hex view's Save and the clock.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "FormFixture.h"
#include "core/EepromJob.h"
#include "core/MemoryFile.h"
#include "core/Protocol.h"
#include "core/RtcTime.h"
#include "ui/ChannelState.h"

namespace {

namespace fs = std::filesystem;

class FakeClock final : public mem::JobClock {
public:
    mem::Micros Now() override { return now; }
    void Sleep(mem::Micros d) override { now += d; }
    mem::Micros now{5'000'000};
};

class MemoryPage : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        board->SetTimeSource([this] { return clock.now; });
        board->SerialEeproms().clear();
        board->AddSerialEeprom(*mem::FindPart("24C02"), 0x50);
        form->MemoryJobClock = &clock;
        form->AskMemoryFileName = [this](bool save) {
            asked.push_back(save);
            return nextFileName;
        };
        board->SetClockSource([] { return sim::ClockTime{8, 9, 10, 1, 13, 12, 2026}; });
        ConnectBoard();
        form->sPageControl1->setCurrentWidget(form->sTabSheet6);
        form->M_Part->setCurrentText(QStringLiteral("24C02"));
        dir = fs::temp_directory_path() /
              ("velquor-page-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        FormFixture::TearDown();
    }

    std::vector<std::uint8_t>& Part() { return board->SerialEepromAt(0x50)->Memory(); }

    // Ticks Timer4 as the event loop would, moving the clock on only when
    // the job waits for a write cycle. `between` runs after every tick.
    int RunJob(const std::function<void()>& between = {}) {
        int ticks = 0;
        while (form->MemoryJobRunning() && ticks < 100000) {
            // As the window's timer connection does: through the error guard.
            form->Guarded([this] { form->Timer4Timer(); });
            ++ticks;
            if (between && form->MemoryJobRunning()) between();
            clock.now += mem::Micros(1000);
        }
        return ticks;
    }

    QString FileWith(const std::string& name, const std::string& content) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return QString::fromStdString(p.string());
    }

    FakeClock clock;
    QString nextFileName;
    std::vector<bool> asked;
    fs::path dir;
};

TEST_F(MemoryPage, SitsAfterI2cAndFitsTheWindow) {
    QTabWidget* tabs = form->sPageControl1;
    EXPECT_EQ(tabs->tabText(tabs->indexOf(form->sTabSheet4) + 1), QStringLiteral("Memory"));
    EXPECT_EQ(tabs->tabText(tabs->indexOf(form->sTabSheet6) + 1), QStringLiteral("About..."));
    const QRect area = form->sTabSheet6->rect();
    for (QWidget* w : form->sTabSheet6->findChildren<QWidget*>()) {
        if (!w->objectName().startsWith(QStringLiteral("M_"))) continue;
        const QRect r(w->mapTo(form->sTabSheet6, QPoint(0, 0)), w->size());
        EXPECT_TRUE(area.contains(r)) << w->objectName().toStdString();
    }
    EXPECT_EQ(form->M_Part->currentText(), QStringLiteral("24C02"));
    EXPECT_EQ(form->M_ClockTime->text(), QStringLiteral("Clock: 2026-12-13T08:09:10"));
}

TEST_F(MemoryPage, ReadShowsTheHexViewAndSaveWritesIt) {
    for (std::size_t i = 0; i < Part().size(); ++i) Part()[i] = static_cast<std::uint8_t>(i);
    Click(form->M_Read);
    EXPECT_TRUE(form->MemoryJobRunning());
    EXPECT_FALSE(form->M_Read->isEnabled());
    EXPECT_TRUE(form->M_Cancel->isEnabled());
    RunJob();
    EXPECT_EQ(form->M_Status->text(), QStringLiteral("Read 256 bytes"));
    EXPECT_EQ(form->M_Progress->value(), 100);
    const QStringList lines = form->M_View->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[4],
              QStringLiteral("00000040  40 41 42 43 44 45 46 47  48 49 4a 4b 4c 4d 4e 4f  |@ABCDEFGHIJKLMNO|"));

    nextFileName = QString::fromStdString((dir / "dump.hex").string());
    Click(form->M_Save);
    const mem::ImageRead saved = mem::ReadMemoryFile(nextFileName.toStdString(), {});
    EXPECT_EQ(saved.format, mem::FileFormat::IntelHex);
    EXPECT_EQ(saved.image.Runs().at(0), Part());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

// While the job runs the monitor, the poller and auto-send stay off the
// bus: every record the board sees is the job's I2C traffic.
TEST_F(MemoryPage, WriteHoldsTheBusAndEndsVerified) {
    std::string content;
    for (int i = 0; i < 100; ++i) content += static_cast<char>('a' + i % 26);
    form->M_File->setText(FileWith("data.bin", content));
    ClearSent();
    Click(form->M_Write);
    ASSERT_TRUE(form->MemoryJobRunning());
    EXPECT_FALSE(form->sPageControl1->isTabEnabled(form->sPageControl1->indexOf(form->sTabSheet4)));
    RunJob([this] {
        form->Timer1Timer();
        form->Timer2Timer();
        form->Timer3Timer();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->M_Status->text(), QStringLiteral("Wrote and verified 100 bytes"));
    EXPECT_TRUE(std::equal(content.begin(), content.end(), Part().begin()));
    for (const dataexchange_t& r : Sent()) {
        const bool i2c = r[0] == proto::command::I2c ||
                         (r[0] == proto::command::Fetch && r[1] == proto::selector::I2c) ||
                         (r[0] == proto::command::Configure && r[1] == proto::selector::I2c);
        ASSERT_TRUE(i2c) << "command " << int(r[0]) << " selector " << int(r[1]);
    }
    EXPECT_TRUE(form->sPageControl1->isTabEnabled(form->sPageControl1->indexOf(form->sTabSheet4)));
    EXPECT_TRUE(form->M_Read->isEnabled());
    EXPECT_FALSE(form->M_Cancel->isEnabled());
    // The monitor is back on the bus afterwards.
    ClearSent();
    form->Timer1Timer();
    EXPECT_FALSE(Sent().empty());
}

// The status line says how many bytes differ; the error box lists where,
// the first eight of them.
TEST_F(MemoryPage, VerifyCountsTheBytesThatDiffer) {
    const struct {
        std::vector<std::size_t> differing;
        QString status;
        QString error;
    } cases[] = {
        {{7}, "1 of 20 bytes differs", "Verify found 1 of 20 bytes different:\n0x0007: expected 0x51, found 0x52"},
        {{0, 7, 19},
         "3 of 20 bytes differ",
         "Verify found 3 of 20 bytes different:\n0x0000: expected 0x51, found 0x52\n"
         "0x0007: expected 0x51, found 0x52\n0x0013: expected 0x51, found 0x52"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         "11 of 20 bytes differ",
         "Verify found 11 of 20 bytes different:\n0x0000: expected 0x51, found 0x52\n"
         "0x0001: expected 0x51, found 0x52\n0x0002: expected 0x51, found 0x52\n"
         "0x0003: expected 0x51, found 0x52\n0x0004: expected 0x51, found 0x52\n"
         "0x0005: expected 0x51, found 0x52\n0x0006: expected 0x51, found 0x52\n"
         "0x0007: expected 0x51, found 0x52\nand 3 more"},
    };
    form->M_File->setText(FileWith("v.bin", std::string(20, 'Q')));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        errors.clear();
        std::fill(Part().begin(), Part().begin() + 20, 'Q');
        for (const std::size_t at : c.differing) Part()[at] = 'R';
        Click(form->M_Verify);
        RunJob();
        EXPECT_EQ(errors, QStringList{c.error});
        EXPECT_EQ(form->M_Status->text(), c.status);
        EXPECT_TRUE(form->M_Read->isEnabled());
    }
}

// Erasing cannot be undone: it starts only when the user says so.
TEST_F(MemoryPage, EraseAsksBeforeItStarts) {
    Part()[5] = 0x12;
    ClearSent();
    answers = {false};
    Click(form->M_Erase);
    EXPECT_EQ(questions, QStringList{"Erase the whole 24C02 at 0x50? All its 256 bytes become FF."});
    EXPECT_FALSE(form->MemoryJobRunning());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Part()[5], 0x12);

    answers = {true};
    Click(form->M_Erase);
    EXPECT_EQ(questions.size(), 2);
    RunJob();
    EXPECT_EQ(Part()[5], 0xFF);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

// Closing the window during a write asks: keep writing (the window stays
// and the job ends as usual) or stop after the current page (the window
// closes once the job has stopped with the bus idle).
TEST_F(MemoryPage, ClosingDuringAWriteAsksFirst) {
    std::string content;
    for (int i = 0; i < 64; ++i) content += static_cast<char>('a' + i % 26);
    form->M_File->setText(FileWith("data.bin", content));
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop after the page" : "keep writing");
        std::fill(Part().begin(), Part().end(), 0xFF);
        questions.clear();
        form->show();
        Click(form->M_Write);
        form->Guarded([this] { form->Timer4Timer(); });  // the first page and its wait
        ASSERT_TRUE(form->MemoryJobRunning());

        answers = {false};
        EXPECT_FALSE(form->close());
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0],
                  "Writing the 24C02 at 0x50: 4 of 64 bytes done. Closing now would leave the part "
                  "half written.");
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->MemoryJobRunning());
        if (!stop) {
            RunJob();
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->M_Status->text(), QStringLiteral("Wrote and verified 64 bytes"));
            EXPECT_TRUE(std::equal(content.begin(), content.end(), Part().begin()));
            continue;
        }
        answers = {true};
        const int releases = board->Releases();
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(form->isVisible()) << "the page under way ends first";
        EXPECT_FALSE(form->close()) << "asked once: the window is closing already";
        EXPECT_EQ(questions.size(), 2);
        RunJob();
        EXPECT_FALSE(form->MemoryJobRunning());
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(board->Releases(), releases + 1);
        // Whole pages only: what was written is the file's, the rest untouched.
        const auto written = std::find(Part().begin(), Part().end(), 0xFF) - Part().begin();
        EXPECT_GT(written, 0);
        EXPECT_LT(written, 64);
        EXPECT_EQ(written % 8, 0);
        EXPECT_TRUE(std::equal(content.begin(), content.begin() + written, Part().begin()));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(MemoryPage, ClosingDuringAReadDoesNotAsk) {
    form->show();
    Click(form->M_Read);
    ASSERT_TRUE(form->MemoryJobRunning());
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(questions.isEmpty());
}

// A job that cannot start leaves no word of the job before it.
TEST_F(MemoryPage, AnErrorClearsTheEarlierJobsProgress) {
    Click(form->M_Read);
    RunJob();
    ASSERT_EQ(form->M_Status->text(), QStringLiteral("Read 256 bytes"));
    ASSERT_EQ(form->M_Progress->value(), 100);
    form->M_File->clear();
    Click(form->M_Write);
    EXPECT_EQ(errors, QStringList{"Choose a file first"});
    EXPECT_EQ(form->M_Status->text(), QString());
    EXPECT_EQ(form->M_Progress->value(), 0);
}

TEST_F(MemoryPage, CancelStopsBetweenPagesWithTheBusIdle) {
    Click(form->M_Erase);
    form->Timer4Timer();  // the first page and its wait
    Click(form->M_Cancel);
    RunJob();
    // One page of 8 bytes written, none read back yet (everything is read
    // back at the end), and the bar at half of that page.
    EXPECT_EQ(form->M_Status->text(), QStringLiteral("Stopped after 8 of 256 bytes erased and 0 verified"));
    EXPECT_EQ(form->M_Progress->value(), 4 * 100 / 256);
    const dataexchange_t& last = Sent().back();
    EXPECT_EQ(last[0], proto::command::I2c);
    EXPECT_EQ(last[2], proto::i2c_op::StopCondition);
}

TEST_F(MemoryPage, ErrorsGoToTheStandardBox) {
    Click(form->M_Write);  // no file chosen
    form->M_File->setText(FileWith("big.bin", std::string(300, 'x')));
    Click(form->M_Write);
    form->M_File->setText(QString::fromStdString((dir / "missing.hex").string()));
    Click(form->M_Verify);
    form->M_File->clear();
    form->M_Address->setText(QStringLiteral("0xA0"));
    Click(form->M_Read);
    ASSERT_EQ(errors.size(), 4);
    EXPECT_EQ(errors[0], QStringLiteral("Choose a file first"));
    EXPECT_EQ(errors[1], QStringLiteral("'%1' is too large: 300 bytes, more than the 256 bytes from 0x0 to the end "
                                        "of the memory")
                             .arg(QString::fromStdString((dir / "big.bin").string())));
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("cannot read '"))) << errors[2].toStdString();
    EXPECT_TRUE(errors[3].contains(QStringLiteral("outside 0x03-0x77")));
    EXPECT_FALSE(form->MemoryJobRunning());

    form->M_Address->setText(QStringLiteral("0x50"));
    platform->Unplug(boardIndex);
    errors.clear();
    Click(form->M_Read);
    EXPECT_EQ(errors, QStringList{QStringLiteral("No device")});
    EXPECT_FALSE(form->MemoryJobRunning());
}

TEST_F(MemoryPage, BrowseLoadsTheFileIntoTheView) {
    nextFileName = FileWith("in.hex", ":0200100041426B\n:00000001FF\n");
    Click(form->M_Browse);
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_EQ(form->M_File->text(), nextFileName);
    EXPECT_EQ(form->M_View->toPlainText(),
              QStringLiteral("00000010  41 42                                             |AB              |\n"));
    EXPECT_EQ(form->M_Status->text(), QStringLiteral("Loaded 2 bytes"));
}

// Write takes a file by its content (HEX or S-records whatever its name,
// raw binary only as .bin) and refuses the rest before the board hears a
// record, naming the line that is wrong.
TEST_F(MemoryPage, WriteReadsTheFileWholeByItsFormat) {
    const std::string srecCat = "S00600004844521B\nS106002041424313\nS5030001FB\n";
    const struct {
        const char* name;
        std::string content;
        std::string error;  // empty: written
    } cases[] = {
        {"calib.s19", srecCat, ""},
        {"calib.txt", ":0300200041424317\n:00000001FF\n", ""},
        {"calib.bin", std::string(0x20, '\xFF') + "ABC", ""},
        {"calib.txt", "# calibration\n", "line 1, column 1: '#' starts neither"},
        {"calib.hex", ":0300200041424317\n", "the file ends without its end-of-file record"},
        {"calib.s19", "S106012041424312\nS5030001FB\n", "line 1, column 5: address 0x120 is past the end"},
        {"calib", "", " is a directory"},
    };
    fs::create_directories(dir / "calib");
    for (const auto& c : cases) {
        errors.clear();
        std::fill(Part().begin(), Part().end(), 0xFF);
        form->M_File->setText(c.content.empty() ? QString::fromStdString((dir / c.name).string())
                                                : FileWith(c.name, c.content));
        ClearSent();
        Click(form->M_Write);
        RunJob();
        if (c.error.empty()) {
            EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(std::string(Part().begin() + 0x20, Part().begin() + 0x23), "ABC") << c.name;
        } else {
            ASSERT_EQ(errors.size(), 1) << c.name;
            EXPECT_TRUE(errors[0].contains(QString::fromStdString(c.error))) << errors[0].toStdString();
            EXPECT_TRUE(Sent().empty()) << c.name;
        }
        EXPECT_FALSE(form->MemoryJobRunning());
    }
}

TEST_F(MemoryPage, SetClockFromPcShowsTheNewTime) {
    Click(form->M_ClockSet);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    const mem::RtcTime host = mem::HostLocalTime();
    EXPECT_TRUE(form->M_ClockTime->text().startsWith(QStringLiteral("Clock: ") +
                                                     QString::fromStdString(mem::IsoText(host)).left(13)))
        << form->M_ClockTime->text().toStdString();
}

}  // namespace

// The board reports no acknowledgement: where every clock register reads
// 0xFF the page says that no clock answers, not that it is unset.
TEST_F(MemoryPage, AClockThatReadsAllFfIsShownAsNotAnswering) {
    std::array<std::uint8_t, 7> allFf;
    allFf.fill(0xFF);
    board->Clock().Halt(allFf);
    form->MemoryClockRefresh();
    EXPECT_EQ(form->M_ClockTime->text(), QStringLiteral("Clock: no clock answers at 0x68 (every register reads 0xFF)"));
}
