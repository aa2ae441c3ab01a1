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
              ("velquor-page-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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

TEST_F(MemoryPage, VerifyMismatchGoesToTheErrorBox) {
    form->M_File->setText(FileWith("v.bin", std::string(20, 'Q')));
    std::fill(Part().begin(), Part().begin() + 20, 'Q');
    Part()[7] = 'R';
    Click(form->M_Verify);
    RunJob();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Verify found 1 difference, the first at 0x0007: expected 0x51, found 0x52"));
    EXPECT_EQ(form->M_Status->text(), QStringLiteral("1 differences"));
    EXPECT_TRUE(form->M_Read->isEnabled());
}

TEST_F(MemoryPage, CancelStopsBetweenPagesWithTheBusIdle) {
    Click(form->M_Erase);
    form->Timer4Timer();  // the first page and its wait
    Click(form->M_Cancel);
    RunJob();
    EXPECT_TRUE(form->M_Status->text().startsWith(QStringLiteral("Stopped after 8 of 256 bytes")))
        << form->M_Status->text().toStdString();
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
