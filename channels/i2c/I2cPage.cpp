// The I2C page's handlers: Start/Stop, Send (and Enter) with its reads, Auto
// send and BIN/BCD. The wire sequences are core's (core/BusSequences.h);
// auto-send and the display base are shared with the SPI page
// (ui/SharedPageControls.h).

#include <QLineEdit>
#include <QPushButton>

#include "core/Bcd.h"
#include "core/BusSequences.h"
#include "core/I2cLine.h"
#include "core/PlatformError.h"
#include "log/ReceiveMemo.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/SharedPageControls.h"
#include "ui/Unit1.h"

// The I2C page's Start/Stop button: configures or disables the board's I2C
// channel. Decides by I2cRunning alone, never by the caption.
void TForm1::I_StartClick() {
    // Starting configures from scratch, so a board plugged in again will do;
    // a stop finds it stopped already.
    const bool starting = !I2cRunning;
    const BoardLookup lookup = LookUpBoard();
    if (lookup == BoardLookup::Gone || (lookup == BoardLookup::Fresh && !starting)) return;
    if (starting) {
        static_cast<void>(seq::I2cConfigure(HidBoardLink(), Exchange));  // a failure shows at the next lookup
        I2cRunning = 1;
        ShowI2cState();
        SetPanelText(Panel::Bus, QStringLiteral("I2C Started"));
        ActiveChannel = Channel::I2c;
    } else {
        static_cast<void>(seq::I2cDisable(HidBoardLink(), Exchange));  // a failure shows at the next lookup
        I2cRunning = 0;
        ShowI2cState();
        SetPanelText(Panel::Bus, QStringLiteral("STOPPED"));
        ActiveChannel = Channel::Idle;
    }
}

// The I2C page's controls: Start offers to start or stop by I2cRunning, Send
// and Auto send work while the bus runs, Save once a send reached its end;
// Start's enabled state as the caller says.
void TForm1::ShowI2cState(StartButton start) {
    const bool running = I2cRunning != 0;
    I_Start->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    I_Send->setEnabled(running);
    I_Auto->setEnabled(running);
    I_Save->setEnabled(i2cPanesSaveable_);
    if (!running) EndAutoSendOf(Timer3, I_Auto);
    SetStartButton(I_Start, start);
}

// The I2C page's Send: logs the entry line and runs its transaction on the
// bus. Reads happen right here, one record per byte, and every byte read
// becomes a line of the receive pane. A line that comes while the SPI
// master's poller still awaits a value waits for it (ui/HeldSends.cpp).
void TForm1::I_SendClick() { SendI2cLine(I_Data->text()); }

void TForm1::SendI2cLine(const QString& typed) {
    // The whole line is checked first: a line with an error is refused
    // before anything is looked up, sent or listed.
    const I2cLineScan scan = ScanI2cLine(typed.toStdU16String());
    if (scan.error) throw *scan.error;
    if (HoldSend(HeldSendKind::I2cLine, typed)) return;

    if (LookUpBoard() != BoardLookup::Same) return;
    ActiveChannel = Channel::I2c;
    AppendTransmitLine(I_Trans, typed);

    // Every byte asked for becomes a line of the receive pane in the base in
    // force; a fetch that failed brought no byte and its line reads "--", so
    // the pane still holds one line per byte asked for.
    seq::I2cSendSteps(HidBoardLink(), Exchange, scan.steps, [this](std::optional<std::uint8_t> value, bool last) {
        if (!value) {
            I_Rec->appendPlainText(QStringLiteral("--"));
            return;
        }
        I_Rec->appendPlainText(QString::fromStdString(ReceivedValueText(*value, BcdView == 1)));
        if (last) SetPanelText(Panel::Received, QStringLiteral("R <----"));
    });
    i2cPanesSaveable_ = true;
    ShowI2cState();
    SetPanelText(Panel::Transmitted, QStringLiteral("T ---->"));
}

// The I2C page's Auto send button; its flag and timer are shared with the SPI page.
void TForm1::I_AutoClick() { ToggleAutoSend(Timer3, I_Auto, I_Int); }

// The I2C page's BIN/BCD button; its flag is shared with the SPI page.
void TForm1::I_BinClick() { ToggleBcdView(I_Bin); }
