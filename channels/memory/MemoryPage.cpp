// The Memory page's handlers: read, write, verify and erase a 24-series
// EEPROM, the hex view and its Save, and the clock.
//
// The window has one thread, so a job runs in slices from Timer4: each tick
// carries out whole messages for up to 20 ms and returns to the event loop,
// and a write cycle is waited out between ticks, never slept. While a job
// holds the bus the connection monitor, the receive poller and auto-send
// leave the board alone (MemoryJobRunning), and the other pages cannot be
// reached, so no other message comes between the job's messages. The job
// keeps the window's one record, as every sender does.

#include <QElapsedTimer>
#include <QFileDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/BusSequences.h"
#include "core/EepromJob.h"
#include "core/HexDumpText.h"
#include "core/MemoryFile.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"
#include "core/RtcTime.h"
#include "ui/ChannelState.h"
#include "ui/ErrorBox.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

namespace {

// How far a stopped or failed job got.
QString ProgressText(const mem::EepromJob& job) {
    return QString::fromStdString(mem::ProgressWords(job, [](std::uint64_t n) { return std::to_string(n); }));
}

enum JobButton { ReadJob, WriteJob, VerifyJob, EraseJob };

constexpr qint64 SliceMilliseconds = 20;
constexpr std::size_t MessagesPerStep = 8;

mem::JobClock& SteadyClock() {
    static mem::SteadyJobClock clock;
    return clock;
}

std::string Hex(unsigned v, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, v);
    return text;
}

// How many bytes differ, and where the first few do: the verify's result
// for the status line and the error box.
constexpr std::size_t MismatchesListed = 8;

QString DifferText(std::uint64_t count, std::uint64_t compared) {
    return QStringLiteral("%1 of %2 bytes %3")
        .arg(count)
        .arg(compared)
        .arg(QLatin1String(count == 1 ? "differs" : "differ"));
}

std::string MismatchReport(const mem::EepromJob& job) {
    const std::uint64_t count = job.MismatchCount();
    std::string text =
        "Verify found " + std::to_string(count) + " of " + std::to_string(job.Done()) + " bytes " + "different:";
    const std::size_t listed = std::min(job.Mismatches().size(), MismatchesListed);
    for (std::size_t i = 0; i < listed; ++i) {
        const mem::Mismatch& m = job.Mismatches()[i];
        text += "\n" + Hex(m.offset, 4) + ": expected " + Hex(m.expected, 2) + ", found " + Hex(m.found, 2);
    }
    if (count > listed) text += "\nand " + std::to_string(count - listed) + " more";
    return text;
}

QString FileDialogName(TForm1& f, bool save) {
    if (f.AskMemoryFileName) return f.AskMemoryFileName(save);
    const QString filter = QStringLiteral(
        "Memory files (*.hex *.s19 *.s28 *.s37 *.srec *.bin);;Intel HEX (*.hex);;"
        "S-records (*.s19 *.s28 *.s37 *.srec);;Raw binary (*.bin);;All files (*)");
    return save ? QFileDialog::getSaveFileName(&f, QStringLiteral("Save memory"), f.M_File->text(), filter)
                : QFileDialog::getOpenFileName(&f, QStringLiteral("Open memory file"), f.M_File->text(), filter);
}

// A memory file read whole for the part chosen (any address when none is):
// Intel HEX or S-records by content, raw binary when named .bin. A refused
// file ends the handler with its message in the error box.
mem::MemoryImage LoadMemoryFile(const std::string& file, const std::optional<mem::EepromPart>& part) {
    mem::ImageRequest request;
    if (part) request.capacity = part->size;
    mem::ImageRead read = mem::ReadMemoryFile(file, request);
    if (read.error) throw *read.error;
    if (read.image.Empty()) throw PlatformError("'" + file + "' holds no data");
    return std::move(read.image);
}

}  // namespace

bool TForm1::MemoryJobRunning() const { return memoryJob_ != nullptr; }

void TForm1::ShowMemoryState() {
    const bool running = MemoryJobRunning();
    for (QWidget* w : std::initializer_list<QWidget*>{M_Read, M_Write, M_Verify, M_Erase, M_Browse, M_Part, M_Address,
                                                      M_File, M_ClockSet})
        w->setEnabled(!running);
    M_Cancel->setEnabled(running);
    M_Save->setEnabled(!running && memoryView_ && !memoryView_->Empty());
    for (int i = 0; i < sPageControl1->count(); ++i)
        if (sPageControl1->widget(i) != sTabSheet6) sPageControl1->setTabEnabled(i, !running);
}

void TForm1::M_BrowseClick() {
    const QString name = FileDialogName(*this, false);
    if (name.isEmpty()) return;
    M_File->setText(name);
    const std::string file = name.toStdString();
    memoryView_ =
        std::make_unique<mem::MemoryImage>(LoadMemoryFile(file, mem::FindPart(M_Part->currentText().toStdString())));
    M_View->setPlainText(QString::fromStdString(mem::HexListing(*memoryView_)));
    ShowMemoryState();
    M_Status->setText(QStringLiteral("Loaded %1 bytes").arg(memoryView_->ByteCount()));
}

bool TForm1::Ask(const QString& text, const QString& first, const QString& second) {
    return AskQuestion ? AskQuestion(text, first, second) : AskStandardQuestion(this, text, first, second);
}

bool TForm1::MemoryJobAllowsClose() {
    if (!memoryJob_) return true;
    const mem::JobKind kind = memoryJob_->Order().kind;
    if (kind != mem::JobKind::Write && kind != mem::JobKind::Erase) return true;
    // Already stopping: the window closes when the job has.
    if (closeAfterMemoryJob_) return false;
    const bool erasing = kind == mem::JobKind::Erase;
    const QString text =
        QStringLiteral("%1 the %2 at %3: %4 of %5 bytes done. Closing now would leave the part half %6.")
            .arg(erasing ? QStringLiteral("Erasing") : QStringLiteral("Writing"),
                 QString::fromStdString(memoryJob_->Order().part.name),
                 QString::fromStdString(mem::AddressText(memoryJob_->Order().device7)))
            .arg(memoryJob_->Done())
            .arg(memoryJob_->Total())
            .arg(erasing ? QStringLiteral("erased") : QStringLiteral("written"));
    if (Ask(text, QStringLiteral("Stop after this page and close"),
            erasing ? QStringLiteral("Keep erasing") : QStringLiteral("Keep writing"))) {
        memoryJob_->Cancel();
        closeAfterMemoryJob_ = true;
    }
    return false;
}

void TForm1::M_ReadClick() { StartMemoryJob(ReadJob); }
void TForm1::M_WriteClick() { StartMemoryJob(WriteJob); }
void TForm1::M_VerifyClick() { StartMemoryJob(VerifyJob); }
void TForm1::M_EraseClick() { StartMemoryJob(EraseJob); }

void TForm1::StartMemoryJob(int kind) {
    if (memoryJob_) return;
    try {
        StartMemoryJobChecked(kind);
    } catch (...) {
        // The error box tells why; the page keeps no word of an earlier job.
        M_Status->clear();
        M_Progress->setValue(0);
        throw;
    }
}

void TForm1::StartMemoryJobChecked(int kind) {
    const std::optional<mem::EepromPart> part = mem::FindPart(M_Part->currentText().toStdString());
    if (!part) throw PlatformError("Choose a part");
    mem::JobOrder order;
    order.part = *part;
    order.device7 = mem::ParseDeviceAddress(M_Address->text().trimmed().toStdString());
    order.kind = kind == ReadJob     ? mem::JobKind::Read
                 : kind == WriteJob  ? mem::JobKind::Write
                 : kind == VerifyJob ? mem::JobKind::Verify
                                     : mem::JobKind::Erase;
    if (kind == WriteJob || kind == VerifyJob) {
        const std::string file = M_File->text().toStdString();
        if (file.empty()) throw PlatformError("Choose a file first");
        order.image = LoadMemoryFile(file, order.part);
        memoryView_ = std::make_unique<mem::MemoryImage>(order.image);
        M_View->setPlainText(QString::fromStdString(mem::HexListing(*memoryView_)));
        ShowMemoryState();
    }
    // Checks the file against the part before the board hears anything.
    auto job = std::make_unique<mem::EepromJob>(std::move(order));
    // An erase cannot be undone: it starts only when the user says so.
    if (kind == EraseJob && !Ask(QStringLiteral("Erase the whole %1 at %2? All its %3 bytes become FF.")
                                     .arg(QString::fromStdString(job->Order().part.name),
                                          QString::fromStdString(mem::AddressText(job->Order().device7)))
                                     .arg(job->Total()),
                                 QStringLiteral("Erase"), QStringLiteral("Cancel")))
        return;
    // A job configures the I2C channel from scratch, so a board plugged in
    // again will do; the lookup stops whatever bus was running on it.
    if (LookUpBoard() == BoardLookup::Gone) throw PlatformError("No device");
    static_cast<void>(seq::I2cConfigure(HidBoardLink(), Exchange));  // a failure shows at the next lookup
    memoryJob_ = std::move(job);
    ShowMemoryState();
    M_Progress->setValue(0);
    static const char* const doing[] = {"Reading", "Writing", "Verifying", "Erasing"};
    M_Status->setText(QStringLiteral("%1 %2 at %3...")
                          .arg(QLatin1String(doing[kind]), QString::fromStdString(memoryJob_->Order().part.name),
                               QString::fromStdString(mem::AddressText(memoryJob_->Order().device7))));
    Timer4->start();
}

void TForm1::Timer4Timer() {
    if (!memoryJob_) {
        Timer4->stop();
        return;
    }
    mem::JobClock& clock = MemoryJobClock ? *MemoryJobClock : SteadyClock();
    QElapsedTimer slice;
    slice.start();
    try {
        mem::EepromJob::State state;
        do {
            state = memoryJob_->Step(HidBoardLink(), Exchange, clock, MessagesPerStep);
        } while (state == mem::EepromJob::State::Running && slice.elapsed() < SliceMilliseconds);
    } catch (...) {
        FinishMemoryJob();
        throw;
    }
    const std::uint64_t total = memoryJob_->Total();
    M_Progress->setValue(total == 0 ? 100 : static_cast<int>(memoryJob_->Done() * 100 / total));
    if (memoryJob_->CurrentState() == mem::EepromJob::State::Finished) FinishMemoryJob();
}

void TForm1::M_CancelClick() {
    if (memoryJob_) memoryJob_->Cancel();
}

void TForm1::FinishMemoryJob() {
    Timer4->stop();
    const std::unique_ptr<mem::EepromJob> job = std::move(memoryJob_);
    ShowMemoryState();
    if (!job) return;
    // The user closed the window and chose to stop after the page: the job
    // has stopped with the bus idle, and the window goes.
    if (std::exchange(closeAfterMemoryJob_, false)) {
        close();
        return;
    }

    const mem::JobKind kind = job->Order().kind;
    if (job->Cancelled()) {
        M_Status->setText(QStringLiteral("Stopped after ") + ProgressText(*job));
        return;
    }
    if (job->CurrentState() != mem::EepromJob::State::Finished) {
        M_Status->setText(QStringLiteral("Failed after ") + ProgressText(*job));
        return;
    }
    M_Progress->setValue(100);
    if (kind == mem::JobKind::Read) {
        memoryView_ = std::make_unique<mem::MemoryImage>();
        memoryView_->Put(job->RangeOffset(), job->Data());
        M_View->setPlainText(QString::fromStdString(mem::HexListing(*memoryView_)));
        ShowMemoryState();
        M_Status->setText(QStringLiteral("Read %1 bytes").arg(job->Done()));
        return;
    }
    if (job->MismatchCount() == 0) {
        M_Status->setText(kind == mem::JobKind::Verify ? QStringLiteral("Verified %1 bytes: all equal").arg(job->Done())
                          : job->Order().verifyWrites  ? QStringLiteral("Wrote and verified %1 bytes").arg(job->Done())
                                                       : QStringLiteral("Wrote %1 bytes").arg(job->Done()));
        return;
    }
    M_Status->setText(DifferText(job->MismatchCount(), job->Done()));
    throw PlatformError(MismatchReport(*job));
}

void TForm1::M_SaveClick() {
    if (!memoryView_ || memoryView_->Empty()) return;
    const QString name = FileDialogName(*this, true);
    if (name.isEmpty()) return;
    const std::string file = name.toStdString();
    mem::WriteMemoryFile(file, mem::FormatForName(file), *memoryView_);
    M_Status->setText(QStringLiteral("Saved %1 bytes").arg(memoryView_->ByteCount()));
}

void TForm1::MemoryClockRefresh() {
    if (memoryJob_) return;
    // The clock is read from scratch, so a board plugged in again will do.
    if (LookUpBoard() == BoardLookup::Gone) {
        M_ClockTime->setText(QStringLiteral("Clock: no device"));
        return;
    }
    static_cast<void>(seq::I2cConfigure(HidBoardLink(), Exchange));  // a failure shows at the next lookup
    const std::vector<std::uint8_t> r = mem::ReadRegisters(HidBoardLink(), Exchange, mem::DefaultClockAddress, 0, 7);
    std::array<std::uint8_t, 7> regs{};
    std::copy(r.begin(), r.end(), regs.begin());
    // The board reports no acknowledgement: a clock that is not there reads
    // 0xFF in every register, which is no time at all.
    if (std::all_of(regs.begin(), regs.end(), [](std::uint8_t v) { return v == 0xFF; })) {
        M_ClockTime->setText(QStringLiteral("Clock: no clock answers at %1 (every register reads 0xFF)")
                                 .arg(QString::fromStdString(mem::AddressText(mem::DefaultClockAddress))));
        return;
    }
    try {
        const mem::RtcTime t = mem::TimeFromRegisters(regs);
        M_ClockTime->setText(
            QStringLiteral("Clock: %1%2")
                .arg(QString::fromStdString(mem::IsoText(t)), t.halted ? QStringLiteral(" (halted)") : QString()));
    } catch (const PlatformError&) {
        M_ClockTime->setText(QStringLiteral("Clock: not set"));
    }
}

void TForm1::M_ClockSetClick() {
    if (memoryJob_) return;
    if (LookUpBoard() == BoardLookup::Gone) throw PlatformError("No device");
    static_cast<void>(seq::I2cConfigure(HidBoardLink(), Exchange));  // a failure shows at the next lookup
    const auto regs = mem::RegistersFromTime(mem::HostLocalTime());
    mem::WriteRegisters(HidBoardLink(), Exchange, mem::DefaultClockAddress, 0,
                        std::vector<std::uint8_t>(regs.begin(), regs.end()));
    MemoryClockRefresh();
}
