// Golden scenarios: the real window on the simulated board, driven through a
// table of user actions and timer ticks. After every step the recording keeps
// every record written and read since the step before (W/R, the ten bytes,
// FAIL), the error boxes shown, saved log files byte for byte, and every
// part of the window's state that changed: status panels, page, buttons
// (caption, enabled), entry fields, drop-downs, transmit lists (selected line
// marked *), receive panes, timers, the contact label's hint and the
// clipboard. The first step lists the whole state. Each scenario's recording
// must equal tests/golden/expected/<scenario>.txt; a mismatch prints the first
// differing lines.
//
// After an intended change of behaviour, re-record every scenario with
//   VELQUOR_GOLDEN_UPDATE=1 ctest --test-dir build/test -R golden
// and review the change of the expected files in the commit.
//
// Wall-clock time never reaches a recording: the clock on the simulated I2C
// bus reads a fixed time, the letters and digits of the status bar's clock
// and of a log's header date are masked, and the locale is C (see
// GoldenMain.cpp).

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include "log/TransferList.h"
#include "log/ReceiveMemo.h"
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QPlainTextEdit>
#include <QProgressBar>

#include "FormFixture.h"
#include "GoldenText.h"
#include "core/EepromJob.h"
#include "device/HidLib.h"
#include "ui/AboutPage.h"

namespace {

// Declared ahead because Action must name Golden before the class body appears below.
class Golden;
using Action = std::function<void(Golden&)>;

// One row of a scenario table. Run first performs act on the fixture, then writes label as that
// block's heading in the recording.
struct Step {
    // Text after the step number in the block's "## n label" heading; it appears in the expected
    // files as it stands.
    std::string label;
    // Drives the window or board through the fixture. A failed ASSERT inside it ends only the
    // lambda, and the step's block is still recorded.
    Action act;
};

// A named list of steps. The name is the gtest test name and also picks the expected file
// tests/golden/expected/<name>.txt.
struct Scenario {
    std::string name;
    std::vector<Step> steps;
};

// gtest calls this to print a parameter in messages, so a failure shows the scenario's name and
// not its raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

// The window's observable state as (name, value) pairs, always in the same order.
using State = std::vector<std::pair<std::string, std::string>>;

// The order of these arrays fixes the order of the state lines, and with it the expected files.
// Any name missing from the window makes Control throw during Observe, so every scenario fails.
constexpr const char* Buttons[] = {
    "U_Apply", "U_Start",   "U_Send", "U_Hex",  "sButton3", "U_Save", "S_Auto", "S_Apply",   "S_Send",
    "S_Bin",   "sButton11", "S_Save", "I_Auto", "I_Start",  "I_Send", "I_Bin",  "sButton23", "I_Save",
};
// Line edits whose whole text is recorded.
constexpr const char* Edits[] = {"U_speed", "U_Data", "S_Int", "S_Data", "I_Int", "I_Data"};
// Drop-downs recorded by their current text.
constexpr const char* DropDowns[] = {"D_bits", "S_bits", "Par", "U_mode", "S_Mode1", "S_Speed", "S_Mode2", "S_Method"};
// Transmit lists, each recorded line by line with its selection.
constexpr const char* Lists[] = {"U_Trans", "S_Trans", "I_Trans"};
// Receive panes, recorded line by line.
constexpr const char* Panes[] = {"U_Rec", "S_Rec", "I_Rec"};

// Qt converts to UTF-8, so non-Latin text reaches the recording and the step labels byte for byte.
std::string Utf8(const QString& text) { return text.toStdString(); }

// Time for the memory jobs' write cycles that moves only when a step moves
// it, shared by the job and the simulated parts.
class StepClock final : public mem::JobClock {
public:
    // The job and the simulated parts both read this one value. Time therefore stands still unless
    // a job sleeps or a step adds to now.
    mem::Micros Now() override { return now; }
    // A job that waits for a write cycle advances the shared clock instead of blocking. The
    // simulated part then sees that time pass at once.
    void Sleep(mem::Micros d) override { now += d; }
    // Public so that MemoryJob can add to it between ticks. It starts at 1'000'000 Micros in each
    // fixture.
    mem::Micros now{1'000'000};
};

// Fixture for one scenario: the window and simulated board come from FormFixture, and the scenario
// comes from the gtest parameter. gtest builds a fresh instance for each scenario, so the
// recording, wire buffer, counters and previous state all start empty every time.
class Golden : public FormFixture, public ::testing::WithParamInterface<Scenario> {
public:
    // The simulated board's time source and the window's memory job both point here (see
    // MemoryPart).
    StepClock& MemoryClock() { return memoryClock; }

    // Looks the control up by object name through findChild on every call, so it finds whatever
    // widget the window holds at that moment.
    template <class Widget>
    Widget* Control(const char* name) {
        // findChild also searches nested children, so the control can sit on any page or inside
        // any layout of the window.
        auto* widget = form->findChild<Widget*>(QString::fromLatin1(name));
        // The test ends with this failure rather than stepping on.
        if (widget == nullptr) throw std::runtime_error(std::string("no control named ") + name);
        // The control belongs to the window and stays valid only as long as the window exists.
        return widget;
    }

    // A path inside the scenario's own temporary folder.
    QString TempPath(const QString& fileName) const { return tempDir.filePath(fileName); }

    // Adds lines to the current step's recording (after its records and errors).
    void Note(const std::string& text) { notes += text; }

    // Hides the temporary folder's varying path.
    std::string WithoutTempDir(std::string text) const {
        // Native separators give the form the path takes in messages shown to the user.
        const std::string dir = Utf8(QDir::toNativeSeparators(tempDir.path()));
        // Each search starts at the replaced spot, so every occurrence is masked. For example
        // "open <dir>/a and <dir>/b" becomes "open <tmp>/a and <tmp>/b".
        for (std::size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at))
            text.replace(at, dir.size(), "<tmp>");
        // Returned by value, because the argument was taken as a copy.
        return text;
    }

    // Accessors hand steps the fixture's members by reference, so steps can replace or reset them.
    std::shared_ptr<sim::SimPlatform>& Platform() { return platform; }
    std::shared_ptr<sim::SimBoard>& Board() { return board; }
    std::size_t BoardIndex() const { return boardIndex; }
    std::unique_ptr<TForm1>& Form() { return form; }
    // The save dialog is answered with this name; Save sets it and CancelSave clears it before
    // clicking.
    QString& NextSaveFileName() { return nextSaveFileName; }

protected:
    // Order matters: temp dir check, then the observer, then the fixture's window, then the clock,
    // the clipboard and the show.
    void SetUp() override {
        // If the folder can't be created, the ASSERT returns from SetUp before the window is
        // built.
        ASSERT_TRUE(tempDir.isValid());
        // Installed before the window exists, so its creation is recorded too.
        HidLib.SetExchangeObserver([this](char direction, const dataexchange_t& record, bool ok) {
            // Each exchange becomes one line in wire, kept until the next Record moves it into the
            // recording.
            wire.push_back(golden::RecordLine(direction, &record[0], ok));
        });
        // Creates the platform, board and window that the accessors above return.
        FormFixture::SetUp();
        // The board's clock gets a fixed time, so I2C reads of the clock chip are the same on
        // every run.
        board->SetClockSource([] { return sim::ClockTime{21, 47, 5, 3, 15, 4, 2025}; });
        // The clipboard belongs to the whole application and lives across scenarios. Clearing it
        // keeps a scenario from inheriting an earlier one's text.
        QGuiApplication::clipboard()->setText(QString());
        // Showing the window lays out its widgets, so the tab and row rectangles used by the click
        // steps have real positions.
        form->show();
    }

    // The observer is removed first because its lambda captures this, which is destroyed after
    // TearDown.
    void TearDown() override {
        HidLib.SetExchangeObserver(nullptr);
        FormFixture::TearDown();
    }

    // The "name: value" pairs always come in the same order and count. Record can therefore
    // compare them index by index with the previous step.
    State Observe() {
        State s;
        // The page is recorded by the caption of the current tab.
        s.emplace_back("page", golden::Quoted(Utf8(form->sPageControl1->tabText(form->sPageControl1->currentIndex()))));
        // Exactly eight status panels are read, indices 0 to 7.
        for (int i = 0; i < 8; ++i) {
            std::string text = Utf8(form->PanelText(i));
            // Masking replaces letters and digits only, so the clock's layout stays in the
            // recording while its values drop out.
            if (i == 6) text = golden::MaskWords(text);  // the clock
            s.emplace_back("panel " + std::to_string(i), golden::Quoted(text));
        }
        for (const char* name : Buttons) {
            const QPushButton* b = Control<QPushButton>(name);
            // Each button is recorded with both its caption and its enabled state. For example a
            // disabled U_Send is written as its quoted caption followed by " disabled".
            s.emplace_back(name, golden::Quoted(Utf8(b->text())) + (b->isEnabled() ? " enabled" : " disabled"));
        }
        // The text of each edit is recorded whole.
        for (const char* name : Edits) s.emplace_back(name, golden::Quoted(Utf8(Control<QLineEdit>(name)->text())));
        for (const char* name : DropDowns)
            s.emplace_back(name, golden::Quoted(Utf8(Control<QComboBox>(name)->currentText())));
        // Rows are joined by single spaces, and a selected row gets a leading '*'. For two rows
        // with the second selected, the line reads: first quoted, space, '*', second quoted.
        for (const char* name : Lists) {
            const TransferList* list = Control<TransferList>(name);
            std::string lines;
            for (int row = 0; row < list->count(); ++row) {
                if (row > 0) lines += ' ';
                // Selection is taken from the selection model, not the current index, so a row
                // that only has focus is not starred.
                if (list->selectionModel()->isRowSelected(row)) lines += '*';
                lines += golden::Quoted(Utf8(list->line(row)));
            }
            // A list with no rows is written as "(empty)", so a list that was emptied still
            // differs from the previous state and is recorded.
            s.emplace_back(name, lines.empty() ? "(empty)" : lines);
        }
        for (const char* name : Panes) {
            const QString text = Control<ReceiveMemo>(name)->toPlainText();
            std::string lines;
            // An empty pane gives no quoted item. Text ending in '\n' splits into one extra empty
            // line, which is recorded as an empty quoted item.
            if (!text.isEmpty()) {
                for (const QString& line : text.split(QLatin1Char('\n'))) {
                    if (!lines.empty()) lines += ' ';
                    lines += golden::Quoted(Utf8(line));
                }
            }
            s.emplace_back(name, lines.empty() ? "(empty)" : lines);
        }
        // Only whether each timer runs is recorded, not its interval.
        s.emplace_back("Timer1", form->Timer1->isActive() ? "on" : "off");
        s.emplace_back("Timer2", form->Timer2->isActive() ? "on" : "off");
        s.emplace_back("Timer3", form->Timer3->isActive() ? "on" : "off");
        // The contact label's hint and colours are the part of the About page that the contact
        // steps change.
        s.emplace_back("sLabelFX17 hint", golden::Quoted(Utf8(form->sLabelFX17->toolTip())));
        // QColor::name gives "#rrggbb", so both colours are recorded as fixed-width hex.
        s.emplace_back("sLabelFX17 colours", "text " + Utf8(about::LabelTextColour(form->sLabelFX17).name()) +
                                                 ", shadow " + Utf8(about::LabelShadowColour(form->sLabelFX17).name()));
        s.emplace_back("clipboard", golden::Quoted(Utf8(QGuiApplication::clipboard()->text())));
        return s;
    }

    // One block of the recording: the step's records, errors and notes, then
    // the state that differs from the step before (all of it the first time).
    void Record(const std::string& label) {
        // stepNumber starts at 0 for "window created" and rises by one for each block.
        recording += "\n## " + std::to_string(stepNumber++) + ' ' + label + '\n';
        for (const std::string& line : wire) recording += line + '\n';
        // Records are cleared once written, so each block holds only the exchanges since the
        // previous block.
        wire.clear();
        // errors and warnings keep growing over the scenario; the Shown counters mark how many are
        // already written. With 3 errors and errorsShown at 1, entries 1 and 2 are written now.
        for (; errorsShown < errors.size(); ++errorsShown)
            recording += "error box: " + golden::Quoted(WithoutTempDir(Utf8(errors[errorsShown]))) + '\n';
        for (; warningsShown < warnings.size(); ++warningsShown)
            recording += "warning box: " + golden::Quoted(Utf8(warnings[warningsShown])) + '\n';
        // Notes from the step, such as saved file contents, are masked the same way and then reset
        // for the next step.
        recording += WithoutTempDir(notes);
        notes.clear();
        const State now = Observe();
        // The first time, previous is empty and its size differs, so every pair is written. Later
        // only the pairs whose name or value changed appear.
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (previous.size() != now.size() || previous[i] != now[i])
                recording += "  " + now[i].first + ": " + now[i].second + '\n';
        }
        // Kept for the next comparison.
        previous = now;
    }

    // The heading, then the "window created" block holding the records and state from SetUp, then
    // one block per step in table order.
    void Run(const Scenario& scenario) {
        recording = "# " + scenario.name + '\n';
        Record("window created");
        for (const Step& step : scenario.steps) {
            // The step runs to completion, including any ticks it triggers, before its state is
            // observed.
            step.act(*this);
            Record(step.label);
        }
    }

    // Each fixture has its own folder, removed with the fixture, so saved and chosen files never
    // collide between scenarios.
    QTemporaryDir tempDir;
    // Its reference is taken by the board's time source and by the window, so it must outlive
    // both; it is a fixture member for that reason.
    StepClock memoryClock;
    // Exchange lines not yet written, filled by the observer set in SetUp.
    std::vector<std::string> wire;
    // How many entries of the fixture's errors list are already in the recording.
    qsizetype errorsShown = 0;
    // How many entries of the warnings list are already in the recording.
    qsizetype warningsShown = 0;
    // Text added by steps through Note, written after the step's errors and warnings.
    std::string notes;
    // The state written at the previous block, or empty before the first.
    State previous;
    // The whole text compared with the expected file at the end.
    std::string recording;
    // Number of the next block heading.
    int stepNumber = 0;
};

// --- Steps

std::string Times(const char* what, int n) { return n == 1 ? what : std::string(what) + " x" + std::to_string(n); }

// Formats bytes as uppercase two-digit hex separated by spaces, for step labels. For {0x41, 0x0A,
// 0xC0} the high nibbles 4, 0, 12 and low nibbles 1, 10, 0 give "41 0A C0".
std::string HexList(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        if (!out.empty()) out += ' ';
        out += Digits[b >> 4];
        out += Digits[b & 15];
    }
    return out;
}

// Calls the monitor handler directly n times, with no check that Timer1 runs and outside the
// window's error guard. The label is "Timer1Timer" for n = 1 and "Timer1Timer x8" for n = 8.
Step Tick1(int n = 1) {
    return {Times("Timer1Timer", n), [n](Golden& g) {
                for (int i = 0; i < n; ++i) g.Form()->Timer1Timer();
            }};
}

// The monitor's first two ticks: the board counts as present.
Step Connect() {
    // The label is written out by hand rather than built with Times, so it carries the
    // explanation.
    return {"Timer1Timer x2 (board found)", [](Golden& g) {
                g.Form()->Timer1Timer();
                g.Form()->Timer1Timer();
            }};
}

// A tick reaches its handler only while the timer runs, and inside the
// window's error guard, as a timer event does.
template <class Timer>
Step Ticks(const char* handler, Timer* TForm1::*timer, void (TForm1::*tick)(), int n) {
    // timer and tick are pointers to members, so Tick2 and Tick3 share this body and only pass
    // which timer and which handler.
    return {Times(handler, n), [timer, tick, n](Golden& g) {
                TForm1& form = *g.Form();
                for (int i = 0; i < n; ++i) {
                    // The timer is checked before every tick, so a handler that stops its own
                    // timer ends the step early. For example, if the timer stops after the second
                    // of 4 ticks, the note reads "(timer off: 2 of 4 ticks ran)".
                    if (!(form.*timer)->isActive()) {
                        g.Note(std::string("(timer off: ") + std::to_string(i) + " of " + std::to_string(n) +
                               " ticks ran)\n");
                        return;
                    }
                    // The handler runs through Guarded, as a real timer event would, so an error
                    // it throws surfaces as the window's error handling and not as a test
                    // exception.
                    form.Guarded([&form, tick] { (form.*tick)(); });
                }
            }};
}

// The Timer2 ticks, run only while Timer2 is active.
Step Tick2(int n = 1) { return Ticks("Timer2Timer", &TForm1::Timer2, &TForm1::Timer2Timer, n); }
// The Timer3 ticks, run only while Timer3 is active.
Step Tick3(int n = 1) { return Ticks("Timer3Timer", &TForm1::Timer3, &TForm1::Timer3Timer, n); }

// A real left click through QTest, so the button's normal clicked path runs, and a disabled button
// ignores it.
Step Click(const char* button) {
    return {std::string("click ") + button,
            [button](Golden& g) { QTest::mouseClick(g.Control<QPushButton>(button), Qt::LeftButton); }};
}

// The field is cleared first with select-all and Backspace, then the text is typed. Type("U_Data",
// "") therefore leaves the field empty.
Step Type(const char* edit, const QString& text) {
    return {"type " + golden::Quoted(Utf8(text)) + " into " + edit, [edit, text](Golden& g) {
                QLineEdit* e = g.Control<QLineEdit>(edit);
                e->selectAll();
                QTest::keyClick(e, Qt::Key_Backspace);
                // Key events carry Latin-1 characters only; other text arrives
                // as an input method would commit it.
                bool latin1 = true;
                // A single character above 0xFF sends the whole text through insert. For example
                // "s Привет ok€" is inserted at once rather than typed key by key.
                for (const QChar c : text) latin1 = latin1 && c.unicode() <= 0xFF;
                if (latin1) QTest::keyClicks(e, text);
                else e->insert(text);
            }};
}

// Presses Return in the field, which reaches the field's Return handling just as a user's key
// press would.
Step Enter(const char* edit) {
    return {std::string("Enter in ") + edit,
            [edit](Golden& g) { QTest::keyClick(g.Control<QLineEdit>(edit), Qt::Key_Return); }};
}

// Fails the step if the item text is not found. It selects the item by setting the index directly
// rather than through the popup.
Step Choose(const char* dropDown, const QString& item) {
    return {"choose " + golden::Quoted(Utf8(item)) + " in " + dropDown, [dropDown, item](Golden& g) {
                QComboBox* box = g.Control<QComboBox>(dropDown);
                // findText matches the whole text with case, so "Master" does not match "master".
                const int index = box->findText(item);
                ASSERT_GE(index, 0) << Utf8(item);
                box->setCurrentIndex(index);
            }};
}

// Clicks the tab bar at the centre of the tab with this caption, so the page changes as it would
// under the pointer.
Step Page(const QString& caption) {
    return {"page " + golden::Quoted(Utf8(caption)), [caption](Golden& g) {
                QTabWidget* tabs = g.Form()->sPageControl1;
                int index = -1;
                // The loop does not stop at the first match; if two tabs shared a caption, the
                // later one would be clicked.
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->tabText(i) == caption) index = i;
                // An unknown caption ends the step here, before any click.
                ASSERT_GE(index, 0) << Utf8(caption);
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
            }};
}

// Save answered with a file in the scenario's temporary folder; the file's
// bytes go into the recording.
Step Save(const char* button, const QString& fileName) {
    // The file is read back after the click. Only a file that exists and opens is reproduced, so a
    // failed or skipped save leaves a "no file" note.
    return {std::string("click ") + button + ", save as <tmp>/" + Utf8(fileName), [button, fileName](Golden& g) {
                const QString path = g.TempPath(fileName);
                // Must be set before the click, because the dialog is answered while the click is
                // being handled.
                g.NextSaveFileName() = path;
                QTest::mouseClick(g.Control<QPushButton>(button), Qt::LeftButton);
                QFile file(path);
                // For example "missing/usart.txt" names a subfolder that no step creates, so
                // nothing can be written there and the note says so.
                if (!file.open(QIODevice::ReadOnly)) {
                    g.Note("no file <tmp>/" + Utf8(fileName) + '\n');
                    return;
                }
                const QByteArray bytes = file.readAll();
                // LogFileText turns the raw bytes into recording text, including the masking of
                // the header date.
                g.Note(
                    "file <tmp>/" + Utf8(fileName) + ":\n" +
                    golden::LogFileText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
            }};
}

// Clearing the name before the click is how this step answers the dialog with no file.
Step CancelSave(const char* button) {
    return {std::string("click ") + button + ", cancel the dialog", [button](Golden& g) {
                g.NextSaveFileName().clear();
                QTest::mouseClick(g.Control<QPushButton>(button), Qt::LeftButton);
            }};
}

Step PressLine(const char* list, int row, Qt::MouseButton button = Qt::LeftButton) {
    const char* which = button == Qt::LeftButton ? "left" : "right";
    return {std::string(which) + " press on line " + std::to_string(row + 1) + " of " + list,
            [list, row, button](Golden& g) {
                TransferList* l = g.Control<TransferList>(list);
                // A row past the end ends the step, since rowRect would have no row to measure.
                ASSERT_LT(row, l->count());
                const QRect rect = l->rowRect(row);
                // The click goes to the viewport at the row's centre, where the list's mouse
                // handling receives it.
                QTest::mouseClick(l->viewport(), button, {}, rect.center());
            }};
}

// Aims 20 pixels under the last row, at the same horizontal position, so the press lands on no
// line.
Step PressBelowLines(const char* list, Qt::MouseButton button) {
    const char* which = button == Qt::LeftButton ? "left" : "right";
    return {std::string(which) + " press below the lines of " + list, [list, button](Golden& g) {
                TransferList* l = g.Control<TransferList>(list);
                // Needs at least one row to find where the lines end.
                ASSERT_GT(l->count(), 0);
                const QRect last = l->rowRect(l->count() - 1);
                QTest::mouseClick(l->viewport(), button, {}, QPoint(last.center().x(), last.bottom() + 20));
            }};
}

Step Unplug() {
    // Unplug and replug address the board by the index the fixture recorded for it.
    return {"unplug the board", [](Golden& g) { g.Platform()->Unplug(g.BoardIndex()); }};
}

Step Replug() {
    return {"plug the board in again", [](Golden& g) { g.Platform()->Replug(g.BoardIndex()); }};
}

// The bytes reach the board's USART receive side; the window sees them only when its Timer2 ticks
// read them.
Step PeerSends(std::vector<std::uint8_t> bytes) {
    return {"the USART peer sends " + HexList(bytes), [bytes](Golden& g) { g.Board()->InjectUsartReceive(bytes); }};
}

// The bytes reach the board as if an outside SPI master had clocked them in.
Step MasterSends(std::vector<std::uint8_t> bytes) {
    return {"the outside SPI master sends " + HexList(bytes),
            [bytes](Golden& g) { g.Board()->InjectSpiSlaveReceive(bytes); }};
}

// Only a press is sent. The press, release and leave are separate steps, so each step's effect on
// the hint and colours is recorded apart.
Step PressContact() {
    return {"press the contact address", [](Golden& g) { QTest::mousePress(g.Form()->sLabelFX17, Qt::LeftButton); }};
}

Step ReleaseContact() {
    return {"release the contact address",
            [](Golden& g) { QTest::mouseRelease(g.Form()->sLabelFX17, Qt::LeftButton); }};
}

// QTest has no leave helper, so a Leave event is sent straight to the label.
Step LeaveContact() {
    return {"pointer leaves the contact address", [](Golden& g) {
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(g.Form()->sLabelFX17, &leave);
            }};
}

// The simulated board's 24-series part at 0x50 and what it holds; the job
// and the part then run on the step clock.
Step MemoryPart(const char* part, std::vector<std::uint8_t> contents) {
    // Any parts already on the board are removed first, so exactly one part answers at that
    // address.
    return {std::string("the board carries a ") + part + " at 0x50", [part, contents](Golden& g) {
                g.Board()->SerialEeproms().clear();
                // FindPart's result is dereferenced without a check, so the part name must be one
                // that mem knows.
                sim::SimSerialEeprom& e = g.Board()->AddSerialEeprom(*mem::FindPart(part), 0x50);
                // The contents fill the start of the memory and the rest keeps the part's initial
                // bytes. Empty contents copy nothing, and contents longer than the memory are not
                // allowed.
                std::copy(contents.begin(), contents.end(), e.Memory().begin());
                // The lambda captures the fixture by reference, which stays valid because the
                // fixture outlives the board.
                g.Board()->SetTimeSource([&g] { return g.MemoryClock().now; });
                // From here on, the window's memory job and the simulated part read and advance
                // the same StepClock.
                g.Form()->MemoryJobClock = &g.MemoryClock();
            }};
}

// A file in the scenario's folder, its name typed into M_File.
Step MemoryFile(const QString& fileName, const QByteArray& bytes) {
    // The file is written into the temporary folder and its full path is set into M_File without
    // typing. The label counts bytes, so a 20-byte array reads "holds 20 bytes".
    return {"file <tmp>/" + Utf8(fileName) + " holds " + std::to_string(bytes.size()) + " bytes, chosen in M_File",
            [fileName, bytes](Golden& g) {
                QFile file(g.TempPath(fileName));
                // A file that can't be created ends the step before the path is set.
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(bytes);
                file.close();
                g.Control<QLineEdit>("M_File")->setText(g.TempPath(fileName));
            }};
}

// Clicks a job's button and lets Timer4 run it to the end, 1 ms of step
// clock between ticks; then the page's status, progress and view.
Step MemoryJob(const char* button) {
    // Timer4 is driven by hand, not through Ticks, because each tick must also move the step
    // clock.
    return {std::string("click ") + button + ", Timer4Timer until the job ends", [button](Golden& g) {
                QTest::mouseClick(g.Control<QPushButton>(button), Qt::LeftButton);
                int ticks = 0;
                // Stops when the window reports the job ended, or after 100000 ticks, so a job
                // that never ends can't hang the test.
                while (g.Form()->MemoryJobRunning() && ticks < 100000) {
                    g.Form()->Guarded([&g] { g.Form()->Timer4Timer(); });
                    // The 1 ms step between ticks is what lets write-cycle waits end. A job that
                    // needs 3 ticks ends 3000 µs later than it began, plus any time its Sleep
                    // calls added.
                    g.MemoryClock().now += mem::Micros(1000);
                    ++ticks;
                }
                // The page's labels, bar and view are noted once, after the job, because they are
                // not part of Observe's state.
                g.Note("M_Status: " + golden::Quoted(Utf8(g.Control<QLabel>("M_Status")->text())) + '\n');
                g.Note("M_Progress: " + std::to_string(g.Control<QProgressBar>("M_Progress")->value()) + '\n');
                g.Note("M_ClockTime: " + golden::Quoted(Utf8(g.Control<QLabel>("M_ClockTime")->text())) + '\n');
                g.Note("M_View:\n" + Utf8(g.Control<QPlainTextEdit>("M_View")->toPlainText()));
            }};
}

Step CloseWindow() {
    // Closing runs the window's close handling, so the final block shows what closing changes.
    return {"close the window", [](Golden& g) { g.Form()->close(); }};
}

// Steps that come back in many scenarios.
std::vector<Step> UsartRunning() { return {Connect(), Click("U_Apply"), Click("U_Start")}; }

// Connects, opens the SPI page, sets Master and applies, ready for S_Send.
std::vector<Step> SpiMaster() { return {Connect(), Page("SPI"), Choose("S_Mode1", "Master"), Click("S_Apply")}; }

// Connects, opens the I2C page and starts it.
std::vector<Step> I2cStarted() { return {Connect(), Page("I2C"), Click("I_Start")}; }

// Joins a shared opening with a scenario's own steps, keeping order. For example UsartRunning()
// plus five steps gives eight, with Connect first.
std::vector<Step> Then(std::vector<Step> first, std::vector<Step> rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// --- The table

std::vector<Scenario> AllScenarios() {
    // Each entry is a name, which must equal its expected file's name and be a valid unique gtest
    // name, and steps run in the order listed. Adding, removing or reordering steps changes the
    // recording and needs a re-recording.
    return {
        {"startup_monitor_cadence",
         {Tick1(), Tick1(), Tick1(), Tick1(), Tick1(), Tick1(8), Tick1(), Tick1(), Tick1(), Tick1(10), Tick1(),
          CloseWindow()}},

        {"usart_settings_and_start_stop",
         {Connect(), Type("U_speed", "19200"), Choose("D_bits", "7"), Choose("S_bits", "2"), Choose("Par", "Even"),
          Choose("U_mode", "Synch"), Click("U_Apply"), Type("U_speed", "$2580"), Click("U_Apply"),
          Type("U_speed", "0x1C200"), Click("U_Apply"), Click("U_Start"), Tick2(), Tick1(), Click("U_Start"), Tick1(),
          Click("U_Start"), Click("U_Start")}},

        {"usart_send_hex_and_text",
         Then(UsartRunning(),
              {Type("U_Data", "48 69"), Click("U_Send"), Tick2(3), Type("U_Data", "00 1F a5 "), Enter("U_Data"),
               Tick2(4), Type("U_Data", "S Hello"), Click("U_Send"), Tick2(6), Type("U_Data", "7"), Click("U_Send"),
               Tick2(2), Type("U_Data", "s Привет ok€"), Click("U_Send"), Tick2(12), Tick1()})},

        {"usart_receive_views",
         Then(UsartRunning(), {PeerSends({0x41, 0x0A, 0x00, 0x7F, 0xC0, 0xFF}), Tick2(7), Click("U_Hex"),
                               PeerSends({0x41, 0x0A, 0x7F, 0xC0}), Tick2(5), Click("U_Hex"), PeerSends({0x09}),
                               Tick2(2), Click("U_Start"), PeerSends({0x42}), Tick2()})},

        {"usart_errors_and_odd_entries",
         {Connect(),
          Type("U_speed", "fast"),
          Click("U_Apply"),
          Type("U_speed", "0"),
          Click("U_Apply"),
          Type("U_speed", "2400"),
          Click("U_Apply"),
          Type("U_speed", "800000"),
          Click("U_Apply"),
          Type("U_speed", "9600"),
          Click("U_Apply"),
          Click("U_Start"),
          Type("U_Data", "1 2 3"),
          Click("U_Send"),
          Type("U_Data", "AABBCC"),
          Click("U_Send"),
          Type("U_Data", "123 45"),
          Click("U_Send"),
          Type("U_Data", " 12"),
          Click("U_Send"),
          Type("U_Data", "sABC"),
          Click("U_Send"),
          Type("U_Data", "S"),
          Click("U_Send"),
          Type("U_Data", ""),
          Click("U_Send"),
          Type("U_Data", "zz"),
          Click("U_Send"),
          Tick2(20)}},

        {"usart_enter_while_send_disabled",
         {Connect(), Type("U_Data", "31 32"), Enter("U_Data"), Click("U_Send"), Tick2(3), Tick1()}},

        {"spi_master_bin", Then(SpiMaster(), {Type("S_Data", "A10h D25h"), Click("S_Send"), Type("S_Data", "A10h R"),
                                              Enter("S_Data"), Tick2(3), Type("S_Data", "A3Fh D01h D02h R"),
                                              Click("S_Send"), Tick2(3), Type("S_Data", "a20 d80 r"), Click("S_Send"),
                                              Tick2(3), Type("S_Data", "A44hR"), Click("S_Send"), Tick2(2), Tick1()})},

        {"spi_master_bcd",
         Then(SpiMaster(), {Click("S_Bin"), Type("S_Data", "A10h D25h"), Click("S_Send"), Type("S_Data", "A10h R"),
                            Click("S_Send"), Tick2(3), Type("S_Data", "A11hD99hR"), Click("S_Send"), Tick2(3),
                            Type("S_Data", "A12 D80 R"), Click("S_Send"), Tick2(3), Click("S_Bin"),
                            Type("S_Data", "A12 R"), Click("S_Send"), Tick2(3), Click("S_Apply"), Tick1()})},

        {"spi_lines_and_errors",
         Then(SpiMaster(),
              {Type("S_Data", ""), Click("S_Send"), Type("S_Data", "A10h D"), Click("S_Send"), Type("S_Data", "D05"),
               Click("S_Send"), Type("S_Data", "Axx D07 R"), Click("S_Send"), Tick2(3), Type("S_Data", "A2 D5 D R R"),
               Click("S_Send"), Tick2(4), Type("S_Data", "A2 D5 R D6 R R"), Click("S_Send"), Tick2(8),
               Type("S_Data", "A10 R # note"), Click("S_Send")})},

        {"spi_slave_receive",
         {Connect(), Page("SPI"), Choose("S_Mode1", "Slave"), Choose("S_Speed", "93.75"), Choose("S_Mode2", "Mode 2"),
          Choose("S_Method", "Inverse"), Click("S_Apply"), MasterSends({0x05, 0x25, 0x99}), Tick2(4), Click("S_Bin"),
          MasterSends({0x25, 0x80}), Tick2(3), Tick1(), Click("S_Apply"), MasterSends({0x11}), Tick2()}},

        {"spi_auto_send", Then(SpiMaster(), {Type("S_Data", "A05h D09h R"),
                                             Type("S_Int", "250"),
                                             Click("S_Auto"),
                                             Tick3(),
                                             Tick2(2),
                                             Tick3(),
                                             Tick2(2),
                                             Click("S_Auto"),
                                             Tick3(),
                                             Type("S_Int", "0"),
                                             Click("S_Auto"),
                                             Tick3(2),
                                             Click("S_Auto"),
                                             Type("S_Int", "often"),
                                             Click("S_Auto"),
                                             Type("S_Int", "100"),
                                             Type("S_Data", "A05h D"),
                                             Click("S_Auto"),
                                             Tick3(),
                                             Tick3()})},

        {"spi_slave_auto_send",
         {Connect(), Page("I2C"), Type("I_Data", "A50 M00 D41 42"), Page("SPI"), Choose("S_Mode1", "Slave"),
          Click("S_Apply"), Type("S_Int", "100"), Click("S_Auto"), Tick3(), MasterSends({0x33}), Tick2(2),
          Click("S_Auto")}},

        {"i2c_eeprom_write_read", Then(I2cStarted(), {Type("I_Data", "A50 M00 A51 R5"),
                                                      Click("I_Send"),
                                                      Type("I_Data", "A50 M10 D01 02 03"),
                                                      Enter("I_Data"),
                                                      Type("I_Data", "A50 M10 A51 R3"),
                                                      Click("I_Send"),
                                                      Click("I_Bin"),
                                                      Type("I_Data", "A50hM20hD12h34h"),
                                                      Click("I_Send"),
                                                      Type("I_Data", "A50hM20hA51hR2"),
                                                      Click("I_Send"),
                                                      Click("I_Bin"),
                                                      Type("I_Data", "A50 M20 A51 R2"),
                                                      Click("I_Send"),
                                                      Type("I_Data", "A50h M30h D01h"),
                                                      Click("I_Send"),
                                                      Type("I_Data", "A50 M30 D07  "),
                                                      Click("I_Send"),
                                                      Type("I_Data", "A50 M30 A51 R4"),
                                                      Click("I_Send"),
                                                      Click("I_Start"),
                                                      Tick1()})},

        {"i2c_clock",
         Then(I2cStarted(),
              {Click("I_Bin"), Type("I_Data", "AD0 M00 AD1 R7"), Click("I_Send"), Type("I_Data", "AD0 M00 D30 15 09"),
               Click("I_Send"), Type("I_Data", "AD0 M00 AD1 R3"), Click("I_Send"), Click("I_Bin"),
               Type("I_Data", "AD0 M00 AD1 R3"), Click("I_Send"), Type("I_Data", "AD0 M08 D11 22"), Click("I_Send"),
               Type("I_Data", "AD0 M08 AD1 R2"), Click("I_Send")})},

        {"i2c_errors_and_open_transactions",
         Then(I2cStarted(),
              {Type("I_Data", "A50 M00 A51 Rx"), Click("I_Send"), Type("I_Data", "A5"), Click("I_Send"),
               Type("I_Data", ""), Click("I_Send"), Type("I_Data", "A50 M40"), Click("I_Send"),
               Type("I_Data", "        D55 66"), Click("I_Send"), Type("I_Data", "A50 M40 A51 R0"), Click("I_Send"),
               Type("I_Data", "A50 M40 A51 R-1"), Click("I_Send"), Type("I_Data", "A77 M00 A77 R1"), Click("I_Send")})},

        {"i2c_auto_send",
         Then(I2cStarted(), {Type("I_Data", "A50 M00 D05 06"), Click("I_Send"), Type("I_Data", "A50 M00 A51 R2"),
                             Type("I_Int", "500"), Click("I_Auto"), Tick3(), Tick3(), Click("I_Auto"), Tick3(),
                             Type("I_Int", "-5"), Click("I_Auto"), Tick3(), Click("I_Auto"), Type("I_Int", "50"),
                             Type("I_Data", "A50 M00 A51 Rq"), Click("I_Auto"), Tick3(), Tick3()})},

        {"page_changes_while_running", Then(UsartRunning(), {Page("SPI"),
                                                             Tick1(),
                                                             Tick1(),
                                                             Page("USART"),
                                                             Click("U_Start"),
                                                             Tick1(),
                                                             Page("SPI"),
                                                             Choose("S_Mode1", "Master"),
                                                             Click("S_Apply"),
                                                             Page("I2C"),
                                                             Page("SPI"),
                                                             Tick1(),
                                                             Type("S_Data", "A10h D05h"),
                                                             Click("S_Send"),
                                                             Type("S_Data", "A10h R"),
                                                             Click("S_Send"),
                                                             Tick2(3),
                                                             Page("I2C"),
                                                             Click("I_Start"),
                                                             Click("I_Bin"),
                                                             Page("SPI"),
                                                             Tick1(),
                                                             Page("I2C"),
                                                             Tick1(),
                                                             Click("I_Start")})},

        {"unplug_and_replug",
         Then(UsartRunning(), {Type("U_Data", "55"), Click("U_Send"), Unplug(), Tick2(), Type("U_Data", "66"),
                               Enter("U_Data"), Tick1(), Tick1(), Click("U_Start"), Replug(), Tick1(), Tick1(),
                               Click("U_Apply"), Click("U_Start"), Type("U_Data", "77"), Click("U_Send"), Tick2(2)})},

        {"clear_each_page", Then(UsartRunning(), {Type("U_Data", "S ab"),
                                                  Click("U_Send"),
                                                  Tick2(3),
                                                  Click("U_Start"),
                                                  Page("SPI"),
                                                  Choose("S_Mode1", "Master"),
                                                  Click("S_Apply"),
                                                  Type("S_Data", "A01 R"),
                                                  Click("S_Send"),
                                                  Tick2(2),
                                                  Page("I2C"),
                                                  Click("I_Start"),
                                                  Type("I_Data", "A50 M00 A51 R1"),
                                                  Click("I_Send"),
                                                  Click("sButton23"),
                                                  Page("SPI"),
                                                  Click("sButton11"),
                                                  Page("USART"),
                                                  Click("sButton3"),
                                                  Click("sButton3")})},

        {"save_each_page", Then(UsartRunning(), {Type("U_Data", "S Hi"),
                                                 Click("U_Send"),
                                                 Type("U_Data", "00 0D 7F"),
                                                 Click("U_Send"),
                                                 Tick2(6),
                                                 Save("U_Save", "usart.txt"),
                                                 Click("U_Hex"),
                                                 PeerSends({0x0D}),
                                                 Tick2(2),
                                                 Save("U_Save", "usart.txt"),
                                                 CancelSave("U_Save"),
                                                 Save("U_Save", "missing/usart.txt"),
                                                 Click("U_Start"),
                                                 Page("SPI"),
                                                 Choose("S_Mode1", "Master"),
                                                 Click("S_Apply"),
                                                 Type("S_Data", "A07 D31 R"),
                                                 Click("S_Send"),
                                                 Tick2(2),
                                                 Save("S_Save", "spi.txt"),
                                                 Page("I2C"),
                                                 Click("I_Start"),
                                                 Type("I_Data", "A50 M00 A51 R3"),
                                                 Click("I_Send"),
                                                 Save("I_Save", "i2c.txt"),
                                                 Click("sButton23"),
                                                 Save("I_Save", "empty.txt")})},

        {"transmit_list_reuse",
         Then(UsartRunning(), {Type("U_Data", "31"), Click("U_Send"), Type("U_Data", "S xy"), Click("U_Send"),
                               PressBelowLines("U_Trans", Qt::RightButton), PressLine("U_Trans", 0), Enter("U_Data"),
                               PressLine("U_Trans", 1, Qt::RightButton), PressLine("U_Trans", 1), Click("U_Send"),
                               PressBelowLines("U_Trans", Qt::LeftButton), PressLine("U_Trans", 2, Qt::RightButton),
                               Tick2(8), Page("I2C"), Click("I_Start"), Type("I_Data", "A50 M00 A51 R1"),
                               Click("I_Send"), PressLine("I_Trans", 0), Click("I_Send")})},

        {"memory_read",
         {Connect(), MemoryPart("24C01", {'V', 'e', 'l', 'q', 'u', 'o', 'r', 0x00, 0x01, 0x7F}), Page("Memory"),
          Choose("M_Part", "24C01"), MemoryJob("M_Read"), Save("M_Save", "dump.hex"), Tick1(), Page("I2C")}},

        {"memory_write",
         {Connect(), MemoryPart("24C01", {}), Page("Memory"), Choose("M_Part", "24C01"),
          MemoryFile("image.bin", QByteArray("0123456789abcdefghij")), MemoryJob("M_Write"), Tick1()}},

        {"memory_verify",
         {Connect(), MemoryPart("24C01", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'x', 'y'}), Page("Memory"),
          Choose("M_Part", "24C01"),
          MemoryFile("image.hex", QByteArray(":0C00000030313233343536373839616224\n:00000001FF\n")),
          MemoryJob("M_Verify"), Tick1()}},

        {"about_page",
         {Connect(), Page("About..."), Tick1(), PressContact(), ReleaseContact(), LeaveContact(), PressContact(),
          LeaveContact(), ReleaseContact(), Page("USART"), Tick1()}},
    };
}

// One test per scenario: it runs the steps, then compares the full recording with the expected
// file.
TEST_P(Golden, RecordingMatchesExpected) {
    Run(GetParam());
    // MatchesExpected does the comparison and reports the first differing lines. In update mode it
    // re-records the expected file instead.
    EXPECT_TRUE(golden::MatchesExpected(GetParam().name, recording));
}

// Test names come from the scenario names, so gtest requires them to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, Golden, ::testing::ValuesIn(AllScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
