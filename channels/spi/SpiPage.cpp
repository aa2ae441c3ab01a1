// The SPI page's handlers: Apply/Stop, Send (and Enter), Auto send, BIN/BCD,
// and the receive poller's SPI branches. The wire sequences are core's
// (core/BusSequences.h); auto-send and the display base are shared with the
// I2C page (ui/SharedPageControls.h).

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "core/Bcd.h"
#include "core/BusSequences.h"
#include "core/SpiLine.h"
#include "log/ReceiveMemo.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/SharedPageControls.h"
#include "ui/Unit1.h"

// The SPI page's Apply/Stop button: configures and starts the SPI port in the
// selected role, or stops it.
void TForm1::S_ApplyClick() {
    // Starting configures from scratch, so a board plugged in again will do;
    // a stop finds it stopped already.
    const bool starting = !SpiRunning;
    // A start or stop ends whatever line the master was sending.
    DropHeldSends();
    const BoardLookup lookup = LookUpBoard();
    if (lookup == BoardLookup::Gone || (lookup == BoardLookup::Fresh && !starting)) return;
    if (starting) {
        const bool slave = S_Mode1->currentIndex() == 0;
        const seq::SpiSettings settings{static_cast<std::uint8_t>(S_Speed->currentIndex()),
                                        static_cast<std::uint8_t>(S_Mode1->currentIndex()),
                                        static_cast<std::uint8_t>(S_Mode2->currentIndex()),
                                        static_cast<std::uint8_t>(S_Method->currentIndex())};
        static_cast<void>(seq::SpiConfigure(HidBoardLink(), Exchange, settings));  // a failure shows at the next lookup
        SpiRunning = 1;
        spiStartedAsSlave_ = slave;
        ShowSpiState();
        // As slave the board receives whenever the outside master clocks, so
        // the poller runs from now on; as master only a read request starts it.
        if (slave) Timer2->start();
        SetPanelText(Panel::Bus, QStringLiteral("SPI Started"));
        ActiveChannel = slave ? Channel::SpiSlave : Channel::SpiMaster;
    } else {
        static_cast<void>(seq::SpiStop(HidBoardLink(), Exchange));  // a failure shows at the next lookup
        SpiRunning = 0;
        ShowSpiState();
        Timer2->stop();
        SetPanelText(Panel::Bus, QStringLiteral("STOPPED"));
        ActiveChannel = Channel::Idle;
    }
}

// The SPI page's controls: Apply offers to start or stop by SpiRunning, Send
// works while the port runs and Auto send while it runs as master (a slave
// cannot start a transfer, so it has nothing to repeat), Save once a send
// reached its end; Apply's enabled state as the caller says.
void TForm1::ShowSpiState(StartButton apply) {
    const bool running = SpiRunning != 0;
    S_Apply->setText(running ? QStringLiteral("Stop") : QStringLiteral("Apply"));
    S_Send->setEnabled(running);
    S_Auto->setEnabled(running && !spiStartedAsSlave_);
    S_Save->setEnabled(spiPanesSaveable_);
    if (!S_Auto->isEnabled()) EndAutoSendOf(Timer3, S_Auto);
    SetStartButton(S_Apply, apply);
}

// The SPI page's Send: logs the entry line and sends the writes and read
// requests it holds, in order, to the line's one memory address. The line is
// read whole first: a refused line changes nothing, sends nothing and is not
// listed. While a value asked for is still on its way the line waits for it
// (ui/HeldSends.cpp).
void TForm1::S_SendClick() { SendSpiLine(S_Data->text()); }

void TForm1::SendSpiLine(const QString& typed) {
    SpiLineScan scan = ScanSpiLine(typed.toStdU16String());
    if (scan.error) throw *scan.error;
    if (HoldSend(HeldSendKind::SpiLine, typed)) return;

    // A send ends any polling, the endless slave polling included.
    Timer2->stop();
    if (LookUpBoard() != BoardLookup::Same) return;
    ActiveChannel = Channel::SpiMaster;
    AppendTransmitLine(S_Trans, typed);

    SpiLine = std::move(scan);
    SpiLineNext = 0;
    SpiSendNextRun();
    if (SpiLine.stepCounter) StepCounter = *SpiLine.stepCounter;
    spiPanesSaveable_ = true;
    ShowSpiState();
    SetPanelText(Panel::Transmitted, QStringLiteral("T ---->"));
}

// Sends the line's next run; one that ends with a read request starts the
// poller, which fetches its value.
void TForm1::SpiSendNextRun() {
    SpiValueAwaited = seq::SpiSendRun(HidBoardLink(), Exchange, SpiLine, SpiLineNext);
    if (SpiValueAwaited) Timer2->start();
}

// The SPI branches of the receive poller, after the read: show the waiting
// value in S_Rec and acknowledge it.
// The master is acknowledged after its read request and polls until the first
// reply with nothing waiting; then the rest of the line goes out. A read
// request that brought no value shows "--", so the pane holds a line for
// every value asked for. The slave's poller keeps running.
void TForm1::SpiReceiveTick(seq::SpiAckFor who) {
    const std::optional<std::uint8_t> value = seq::SpiTakeValue(HidBoardLink(), Exchange, who);
    if (!value) {
        if (who == seq::SpiAckFor::Master) {
            Timer2->stop();
            if (SpiValueAwaited) S_Rec->appendPlainText(QStringLiteral("--"));
            SpiValueAwaited = false;
            if (SpiLineNext < SpiLine.steps.size()) SpiSendNextRun();
            // Every value the line asked for is in: what waited goes out.
            else SendHeldLines();
        }
        return;
    }
    if (who == seq::SpiAckFor::Master) SpiValueAwaited = false;
    SetPanelText(Panel::Received, QStringLiteral("R <----"));
    S_Rec->appendPlainText(QString::fromStdString(ReceivedValueText(*value, BcdView != 0)));
}

// The SPI page's Auto send button; its flag and timer are shared with the I2C page.
void TForm1::S_AutoClick() { ToggleAutoSend(Timer3, S_Auto, S_Int); }

// The SPI page's BIN/BCD button; its flag is shared with the I2C page.
void TForm1::S_BinClick() { ToggleBcdView(S_Bin); }
