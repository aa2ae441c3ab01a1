#pragma once
// The main window: four pages (USART, SPI, I2C, About), the status bar with
// eight panels, three timers. Controls keep their form names; every handler
// is a member function named after its control and event. Handlers are
// defined in the folder that owns their behaviour (channels/usart, channels/spi,
// channels/i2c, log, ui).

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include "PollTimer.h"
#include "log/ReceiveMemo.h"
#include "core/SpiLine.h"

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class TransferList;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;

namespace seq {
enum class SpiAckFor : std::uint8_t;
}
namespace mem {
class EepromJob;
class JobClock;
class MemoryImage;
}  // namespace mem

// The status bar's panels by what they show (index 0 and 7 hold nothing).
namespace Panel {
enum : int {
    Author = 1,       // the author mark
    Board = 2,        // "Device Connected" / "No Device"
    Bus = 3,          // what the active bus is doing
    Received = 4,     // flashes "R <----" when a value arrives
    Transmitted = 5,  // flashes "T ---->" when a value is sent
    Clock = 6,
};
}  // namespace Panel

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- Page control and pages
    QTabWidget* sPageControl1 = nullptr;
    QWidget* sTabSheet2 = nullptr;  // "USART"
    QWidget* sTabSheet3 = nullptr;  // "SPI"
    QWidget* sTabSheet4 = nullptr;  // "I2C"
    QWidget* sTabSheet6 = nullptr;  // "Memory"
    QWidget* sTabSheet5 = nullptr;  // "About..."

    // --- USART page
    QLineEdit* U_speed = nullptr;
    QComboBox* D_bits = nullptr;
    QComboBox* S_bits = nullptr;
    QComboBox* Par = nullptr;
    QComboBox* U_mode = nullptr;
    QPushButton* U_Apply = nullptr;
    QPushButton* U_Start = nullptr;
    QLineEdit* U_Data = nullptr;
    QPushButton* U_Send = nullptr;
    TransferList* U_Trans = nullptr;
    ReceiveMemo* U_Rec = nullptr;
    QPushButton* U_Hex = nullptr;
    QPushButton* sButton3 = nullptr;  // Clear
    QPushButton* U_Save = nullptr;

    // --- SPI page
    QComboBox* S_Mode1 = nullptr;
    QComboBox* S_Speed = nullptr;
    QComboBox* S_Mode2 = nullptr;
    QComboBox* S_Method = nullptr;
    QLineEdit* S_Int = nullptr;
    QPushButton* S_Auto = nullptr;
    QPushButton* S_Apply = nullptr;
    QLineEdit* S_Data = nullptr;
    QPushButton* S_Send = nullptr;
    TransferList* S_Trans = nullptr;
    ReceiveMemo* S_Rec = nullptr;
    QPushButton* S_Bin = nullptr;
    QPushButton* sButton11 = nullptr;  // Clear
    QPushButton* S_Save = nullptr;

    // --- I2C page
    QLineEdit* I_Int = nullptr;
    QPushButton* I_Auto = nullptr;
    QPushButton* I_Start = nullptr;
    QLineEdit* I_Data = nullptr;
    QPushButton* I_Send = nullptr;
    TransferList* I_Trans = nullptr;
    ReceiveMemo* I_Rec = nullptr;
    QPushButton* I_Bin = nullptr;
    QPushButton* sButton23 = nullptr;  // Clear
    QPushButton* I_Save = nullptr;

    // --- Memory page (24-series EEPROMs and the clock, 7-bit addresses)
    QComboBox* M_Part = nullptr;
    QLineEdit* M_Address = nullptr;
    QLineEdit* M_File = nullptr;
    QPushButton* M_Browse = nullptr;
    QPushButton* M_Read = nullptr;
    QPushButton* M_Write = nullptr;
    QPushButton* M_Verify = nullptr;
    QPushButton* M_Erase = nullptr;
    QPushButton* M_Cancel = nullptr;
    QPushButton* M_Save = nullptr;
    QProgressBar* M_Progress = nullptr;
    QLabel* M_Status = nullptr;
    QPlainTextEdit* M_View = nullptr;  // offset, 16 bytes, ASCII
    QLabel* M_ClockTime = nullptr;
    QPushButton* M_ClockSet = nullptr;

    // --- About page
    QLabel* Image1 = nullptr;
    QLabel* sLabelFX14 = nullptr;
    QLabel* sLabelFX15 = nullptr;
    QLabel* sLabelFX17 = nullptr;  // contact address, copies to the clipboard
    QLabel* sLabelFX21 = nullptr;

    // --- Status bar: eight fixed-width panels addressed by index
    QStatusBar* sStatusBar1 = nullptr;
    std::array<QLabel*, 8> StatusPanels{};
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;

    // --- Non-visual components
    QTimer* Timer1 = nullptr;     // 500 ms, connection monitor
    PollTimer* Timer2 = nullptr;  // 1 ms on a fixed schedule, receive poller
    QTimer* Timer3 = nullptr;     // auto-send pacer
    QTimer* Timer4 = nullptr;     // runs a memory job in slices
    QFileDialog* sSaveDialog1 = nullptr;

    // --- Seams for tests and for the error guard
    // Shows the standard error box ("Velquor", error icon, message with the
    // full-stop rule). Tests replace it to collect the messages.
    std::function<void(const QString& message)> ShowErrorBox;
    // Shows the standard warning box ("Velquor", warning icon, the text as
    // it is). Tests replace it to collect the texts.
    std::function<void(const QString& text)> ShowWarningBox;
    // Asks for the log file name with sSaveDialog1; returns the chosen path
    // or an empty string when the user cancels. Tests replace it.
    std::function<QString()> AskSaveFileName;
    // Asks a question with two answers (the standard question box:
    // "Velquor", question icon, one button for each answer); true for the
    // first answer, false for the second or when the box is closed. Tests
    // replace it to answer.
    std::function<bool(const QString& text, const QString& first, const QString& second)> AskQuestion;
    // Asks for a memory file to open (save false) or to save to; empty when
    // the user cancels. Tests replace it.
    std::function<QString(bool save)> AskMemoryFileName;
    // The time a memory job waits its write cycles on; tests put in one
    // that moves only when told.
    mem::JobClock* MemoryJobClock = nullptr;

    // Runs a handler inside the error guard: a PlatformError (or any other
    // exception) ends the handler where it was raised, keeps what it changed,
    // and is shown in the standard error box.
    void Guarded(const std::function<void()>& handler);

    // --- Window-level handlers (ui/)
    void FormCreate();
    void FormClose();
    void sPageControl1Change();
    void Timer1Timer();  // connection monitor
    void Timer2Timer();  // receive poller
    void Timer3Timer();  // auto-send pacer

    // What a caller says about a page's start buttons (USART Apply and
    // Start, SPI Apply, I2C Start): the monitor enables them while the board
    // answers and disables them when it does not; USART Start waits for an
    // Apply; a page's own Start/Stop turns its Apply off and on.
    enum class StartButton { Keep, Enable, Disable };
    // Each bus page's one setter of its controls' states, from ChannelState:
    // the Start/Apply caption offers to start or stop by the running flag,
    // Send and Auto send are enabled while the bus runs (SPI Auto send only
    // as master), and a page whose Auto send is disabled has nothing to
    // repeat, so its auto-send ends. Save is enabled once the page has
    // something to save. The start buttons are set as told.
    // Defined with the page's handlers (channels/usart|spi|i2c/).
    void ShowUsartState(StartButton apply = StartButton::Keep, StartButton start = StartButton::Keep);
    void ShowSpiState(StartButton apply = StartButton::Keep);
    void ShowI2cState(StartButton start = StartButton::Keep);
    // The Memory page's one setter, from whether a job runs: while one holds
    // the bus its buttons and fields are off, Cancel is on and no other page
    // can be reached; otherwise the reverse, and Save is on while the view
    // holds bytes. Defined with the page's handlers (channels/memory/).
    void ShowMemoryState();
    static void SetStartButton(QPushButton* button, StartButton state);

    // What a handler's lookup learnt about the board.
    enum class BoardLookup {
        Gone,   // not found
        Fresh,  // found, but plugged in (or identified) anew since the window last saw it
        Same,   // found, the same plug-in as before
    };
    // Looks the board up for a handler. A board that is gone, or that came
    // back (it has lost everything it was told), leaves every bus stopped
    // (BoardGone) before this returns.
    BoardLookup LookUpBoard();
    // The board went away: no bus runs any more, and the pages, panel 3 and
    // the timers say so (running flags cleared, captions back to
    // "Start"/"Apply"/"Auto Send", Send buttons disabled, "STOPPED", the
    // poller and auto-send off, the window idle). The one path for the
    // monitor, the poller and the page handlers alike.
    void BoardGone();

    // --- USART page (channels/usart/)
    void U_ApplyClick();
    void U_StartClick();
    void U_SendClick();
    void U_HexClick();
    // The USART branch of the receive poller, after the read.
    void UsartReceiveTick();

    // --- SPI page (channels/spi/)
    void S_ApplyClick();
    void S_SendClick();
    void S_AutoClick();
    void S_BinClick();
    // The SPI branches of the receive poller, after the read: the master
    // stops polling at the first empty reply, the slave keeps it running.
    void SpiReceiveTick(seq::SpiAckFor who);
    // The line the master is sending: its steps go out in runs, each ending
    // with a read request whose value the poller fetches before the next run
    // goes out (channels/spi/).
    SpiLineScan SpiLine;
    std::size_t SpiLineNext = 0;
    bool SpiValueAwaited = false;  // a read request has brought no value yet
    void SpiSendNextRun();
    // The SPI page's Send with the line as typed: refused whole, held while a
    // value asked for is still on its way, or sent.
    void SendSpiLine(const QString& typed);

    // --- Sends held back while a value asked for is on its way (ui/HeldSends.cpp)
    // The board keeps one read value at a time, so a line sent before the
    // poller has fetched the value of an earlier read request would replace
    // it. A send that comes meanwhile (a click, Enter, an auto-send tick, on
    // either page) is held and goes out, in the order it came, once every
    // value asked for has been fetched or shown as "--".
    enum class HeldSendKind { SpiLine, I2cLine, Paced };
    struct HeldSend {
        HeldSendKind kind;
        QString line;  // as typed when it was sent; empty for a paced send
    };
    // Whether the SPI master's poller still has a value to fetch.
    bool ValuesAwaited() const;
    // Holds the send while a value is awaited (true: held). A paced send is
    // held once: the auto-send ticks that come while one waits add nothing.
    bool HoldSend(HeldSendKind kind, const QString& line = QString());
    // Sends what was held, in order, as long as no value is awaited.
    void SendHeldLines();
    // The poller stopped for good (page change, stop, a board gone): no
    // value is awaited any more and the held sends are dropped.
    void DropHeldSends();

    // --- I2C page (channels/i2c/)
    void I_StartClick();
    void I_SendClick();
    void I_AutoClick();
    void I_BinClick();
    // The I2C page's Send with the line as typed.
    void SendI2cLine(const QString& typed);

    // --- Memory page (channels/memory/)
    void M_BrowseClick();
    void M_ReadClick();
    void M_WriteClick();
    void M_VerifyClick();
    void M_EraseClick();
    void M_CancelClick();
    void M_SaveClick();
    void M_ClockSetClick();
    // Reads the clock into M_ClockTime (on showing the page, after a set).
    void MemoryClockRefresh();
    // One slice of the running job: whole messages for up to 20 ms.
    void Timer4Timer();
    // Whether a memory job holds the bus (the monitor, the poller and
    // auto-send stay off it meanwhile).
    bool MemoryJobRunning() const;
    // Whether the window may close now. A write or an erase under way would
    // leave the part half written, so the user is asked: stop after the
    // current page (the window closes once the job has stopped) or keep
    // writing (the window stays).
    bool MemoryJobAllowsClose();

    // --- Transfer panes and log files (log/)
    void sButton3Click();
    void U_SaveClick();
    void U_TransMouseDown();
    // The platform key code of Enter, as the entry lines' KeyDown handlers
    // take it (both of Qt's Enter keys arrive as this).
    static constexpr int EnterKey = 13;
    void U_DataKeyDown(int key);  // key: platform key code, EnterKey = Enter
    void sButton11Click();
    void S_SaveClick();
    void S_TransMouseDown();
    void S_DataKeyDown(int key);
    void sButton23Click();
    void I_SaveClick();
    void I_TransMouseDown();
    void I_DataKeyDown(int key);

    // --- About page (ui/)
    void sLabelFX17MouseDown();
    void sLabelFX17MouseUp();
    void sLabelFX17MouseLeave();

private:
    // HidLib's identification count when the window last looked the board up.
    unsigned long boardIdentification_ = 0;
    // The role the SPI port was last started in: a slave has no Auto send.
    bool spiStartedAsSlave_ = false;
    // Set once a page's panes are worth saving, never cleared: the USART
    // page's by its start or a send, the SPI and I2C pages' by a send that
    // reached its end. Their Save buttons follow (Show*State).
    bool usartPanesSaveable_ = false;
    bool spiPanesSaveable_ = false;
    bool i2cPanesSaveable_ = false;
    void StartMemoryJob(int kind);
    void StartMemoryJobChecked(int kind);
    void FinishMemoryJob();
    std::unique_ptr<mem::EepromJob> memoryJob_;
    std::unique_ptr<mem::MemoryImage> memoryView_;
    bool closeAfterMemoryJob_ = false;  // the user asked to close once the job stops
    bool Ask(const QString& text, const QString& first, const QString& second);
    std::deque<HeldSend> heldSends_;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The one window of the program, set while it exists.
extern TForm1* Form1;
