// The main window: creation of its pages, controls, status bar and timers,
// the error guard every handler runs in, and the window's own events.

#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "AboutArt.h"
#include "PressableLabel.h"
#include "Controls.h"
#include "ErrorBox.h"
#include "FormBuilders.h"
#include "core/PlatformError.h"
#include "Theme.h"
#include "core/EepromJob.h"
#include "core/MemoryImage.h"
#include "log/TransferList.h"
#include "log/TransferPaneActions.h"

// Set by the constructor and cleared by the destructor only while it still points at that window.
TForm1* Form1 = nullptr;

namespace {

// The page control is 343 high in a 362 client, which leaves 19 pixels below it, the status bar's
// fixed height.
constexpr int ClientWidth = 504;
constexpr int ClientHeight = 362;
constexpr int PageControlWidth = 503;
constexpr int PageControlHeight = 343;
// The page control's tabs are 125 pixels wide as long as they fit side by
// side; with more pages than that the control's width is shared among them
// (five at 100), so every tab stays in view without scroll arrows.
constexpr int PreferredTabWidth = 125;

// With four pages, 503 / 4 = 125, so tabs stay 125 wide; five give 100. No pages yields 125 rather
// than dividing by zero.
int TabWidth(const QTabWidget* tabs) {
    return tabs->count() == 0 ? PreferredTabWidth : std::min(PreferredTabWidth, PageControlWidth / tabs->count());
}

// The page is created without a parent; addTab takes it into the tab widget. The order of these
// calls is the tab order.
QWidget* AddPage(QTabWidget* tabs, const QString& name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    tabs->addTab(page, caption);
    return page;
}

// Qt's own dialog, not the platform's, with "Data" proposed as the name and .txt added when the
// name has no suffix.
QFileDialog* MakeSaveDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("sSaveDialog1"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setNameFilter(QStringLiteral("*.txt (*.txt)"));
    dialog->selectFile(QStringLiteral("Data"));
    return dialog;
}

// Serves both QTimer and PollTimer; none of these timers is started here.
template <class Timer>
Timer* MakeTimer(QObject* parent, const QString& name, int interval, Qt::TimerType type) {
    auto* timer = new Timer(parent);
    timer->setObjectName(name);
    timer->setInterval(interval);
    timer->setTimerType(type);
    return timer;
}

}  // namespace

// The order matters here. Pages come first, then the builders that set the control fields, then
// the connections that use those fields, then Timer1. FormCreate runs last and inside the guard,
// so an exception from it shows an error box but still leaves a complete window.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("VLQ"));
    setWindowIcon(DrawWindowIcon());
    setFont(controls::Tahoma(11));
    // A fixed window with the system menu and its close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    sPageControl1 = new QTabWidget(client);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sPageControl1->setGeometry(0, 0, PageControlWidth, PageControlHeight);
    sPageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    sPageControl1->setFocusPolicy(Qt::NoFocus);
    sTabSheet2 = AddPage(sPageControl1, QStringLiteral("sTabSheet2"), QStringLiteral("USART"));
    sTabSheet3 = AddPage(sPageControl1, QStringLiteral("sTabSheet3"), QStringLiteral("SPI"));
    sTabSheet4 = AddPage(sPageControl1, QStringLiteral("sTabSheet4"), QStringLiteral("I2C"));
    sTabSheet6 = AddPage(sPageControl1, QStringLiteral("sTabSheet6"), QStringLiteral("Memory"));
    sTabSheet5 = AddPage(sPageControl1, QStringLiteral("sTabSheet5"), QStringLiteral("About..."));
    sPageControl1->setCurrentIndex(0);
    // Set only after all five pages are added, since TabWidth counts them: 503 / 5 gives 100-pixel
    // tabs.
    setStyleSheet(AutumnStyleSheet(TabWidth(sPageControl1)));

    BuildUsartPage(*this, sTabSheet2);
    BuildSpiPage(*this, sTabSheet3);
    BuildI2cPage(*this, sTabSheet4);
    BuildMemoryPage(*this, sTabSheet6);
    BuildAboutPage(*this, sTabSheet5);
    BuildStatusBar(*this);

    // Only Timer1 is started below. Timer2, Timer3 and Timer4 wait for their handlers to start
    // them.
    Timer1 = MakeTimer<QTimer>(this, QStringLiteral("Timer1"), 500, Qt::CoarseTimer);
    Timer2 = MakeTimer<PollTimer>(this, QStringLiteral("Timer2"), 1, Qt::PreciseTimer);
    Timer3 = MakeTimer<QTimer>(this, QStringLiteral("Timer3"), 10, Qt::CoarseTimer);
    Timer4 = MakeTimer<QTimer>(this, QStringLiteral("Timer4"), 1, Qt::PreciseTimer);
    sSaveDialog1 = MakeSaveDialog(this);

    // Every event reaches its handler through the error guard.
    const auto onClick = [this](QPushButton* button, void (TForm1::*handler)()) {
        // The member pointer is captured by value, so each button calls its own handler, always
        // through Guarded.
        connect(button, &QPushButton::clicked, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    onClick(U_Apply, &TForm1::U_ApplyClick);
    onClick(U_Start, &TForm1::U_StartClick);
    onClick(U_Send, &TForm1::U_SendClick);
    onClick(U_Hex, &TForm1::U_HexClick);
    onClick(sButton3, &TForm1::sButton3Click);
    onClick(U_Save, &TForm1::U_SaveClick);
    onClick(S_Auto, &TForm1::S_AutoClick);
    onClick(S_Apply, &TForm1::S_ApplyClick);
    onClick(S_Send, &TForm1::S_SendClick);
    onClick(S_Bin, &TForm1::S_BinClick);
    onClick(sButton11, &TForm1::sButton11Click);
    onClick(S_Save, &TForm1::S_SaveClick);
    onClick(I_Auto, &TForm1::I_AutoClick);
    onClick(I_Start, &TForm1::I_StartClick);
    onClick(I_Send, &TForm1::I_SendClick);
    onClick(I_Bin, &TForm1::I_BinClick);
    onClick(sButton23, &TForm1::sButton23Click);
    onClick(I_Save, &TForm1::I_SaveClick);
    onClick(M_Browse, &TForm1::M_BrowseClick);
    onClick(M_Read, &TForm1::M_ReadClick);
    onClick(M_Write, &TForm1::M_WriteClick);
    onClick(M_Verify, &TForm1::M_VerifyClick);
    onClick(M_Erase, &TForm1::M_EraseClick);
    onClick(M_Cancel, &TForm1::M_CancelClick);
    onClick(M_Save, &TForm1::M_SaveClick);
    onClick(M_ClockSet, &TForm1::M_ClockSetClick);

    // The template parameter makes Timer::timeout name the right signal for both QTimer and
    // PollTimer.
    const auto onTimeout = [this]<class Timer>(Timer* timer, void (TForm1::*handler)()) {
        connect(timer, &Timer::timeout, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    onTimeout(Timer1, &TForm1::Timer1Timer);
    onTimeout(Timer2, &TForm1::Timer2Timer);
    onTimeout(Timer3, &TForm1::Timer3Timer);
    onTimeout(Timer4, &TForm1::Timer4Timer);

    // Connected after the pages exist, so only later page changes count.
    connect(sPageControl1, &QTabWidget::currentChanged, this,
            [this](int) { Guarded([this] { sPageControl1Change(); }); });

    const auto onListPress = [this](TransferList* list, void (TForm1::*handler)()) {
        // This assignment replaces any callback the list already had.
        list->onMouseDown = [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    onListPress(U_Trans, &TForm1::U_TransMouseDown);
    onListPress(S_Trans, &TForm1::S_TransMouseDown);
    onListPress(I_Trans, &TForm1::I_TransMouseDown);
    for (const TransferPage& page : {UsartTransferPage(*this), SpiTransferPage(*this), I2cTransferPage(*this)})
        ForgetEntryEditsOnEachListedLine(page);

    // The About page's contact label (built as a PressableLabel).
    auto* contact = static_cast<PressableLabel*>(sLabelFX17);
    // The static_cast requires BuildAboutPage to have created sLabelFX17 as a PressableLabel.
    contact->onMouseDown = [this] { Guarded([this] { sLabelFX17MouseDown(); }); };
    contact->onMouseUp = [this] { Guarded([this] { sLabelFX17MouseUp(); }); };
    contact->onMouseLeave = [this] { Guarded([this] { sLabelFX17MouseLeave(); }); };

    // Key presses in the three entry lines pass through eventFilter before the line edits handle
    // them.
    U_Data->installEventFilter(this);
    S_Data->installEventFilter(this);
    I_Data->installEventFilter(this);

    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The window's top-left corner is placed half the client size from the centre of the
        // available area. Without a primary screen, the window keeps its default position.
        move(area.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }

    Timer1->start();
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    // Pages torn down with the window are no page change.
    disconnect(sPageControl1, nullptr, this, nullptr);
    // Clears Form1 only if no other window has taken its place.
    if (Form1 == this) Form1 = nullptr;
}

// A normal return shows nothing. A std::exception shows its what() text; any other thrown object
// shows an empty message. A set ShowErrorBox takes the place of the standard box.
void TForm1::Guarded(const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception& e) {
        message = QString::fromStdString(e.what());
    } catch (...) {
        // Any other thrown object shows as an error with an empty message.
    }
    if (ShowErrorBox) {
        ShowErrorBox(message);
    } else {
        ShowStandardErrorBox(this, message);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool mayClose = true;
    // If MemoryJobAllowsClose throws, mayClose stays true, so the window still closes after the
    // error box.
    Guarded([this, &mayClose] { mayClose = MemoryJobAllowsClose(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // An exception in FormClose is shown, but the timers still stop and the close is still
    // accepted.
    Guarded([this] { FormClose(); });
    // The window ends with the close, its timers with it: the run loop winds
    // down only after this event, and a tick in between would reach the
    // board after the Release.
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    Timer4->stop();
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        void (TForm1::*handler)(int) = nullptr;
        if (watched == U_Data) handler = &TForm1::U_DataKeyDown;
        else if (watched == S_Data) handler = &TForm1::S_DataKeyDown;
        else if (watched == I_Data) handler = &TForm1::I_DataKeyDown;
        // Key presses on any other watched object pass through untouched.
        if (handler) {
            const int qtKey = static_cast<QKeyEvent*>(event)->key();
            // Both the main Return key and the keypad Enter become EnterKey (13); every other key
            // keeps its Qt key code.
            const int key = (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) ? EnterKey : qtKey;
            Guarded([this, handler, key] { (this->*handler)(key); });
        }
    }
    // Returns the base class's answer, so the line edit still receives every key it was sent,
    // Enter included.
    return QMainWindow::eventFilter(watched, event);
}
