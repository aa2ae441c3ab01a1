// The USART page's handlers: Apply and Start/Stop, Send (and Enter), the
// HEX/ASCII view button, and the receive poller's USART branch. The wire
// sequences themselves are core's (core/BusSequences.h).

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "core/BusSequences.h"
#include "core/SpeedDivisor.h"
#include "core/StrToInt.h"
#include "core/UsartLine.h"
#include "core/UsartReceiveLine.h"
#include "log/TransferList.h"
#include "ui/ChannelState.h"
#include "ui/ErrorBox.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

// The USART page's settings column: Apply sends the line configuration, Start
// toggles the board's USART and, with it, the receive poller.
void TForm1::U_ApplyClick() {
    ActiveChannel = Channel::Usart;
    // A speed that is not an integer, or whose divisor does not fit the
    // board's byte, ends the handler here with ActiveChannel left at 1 and
    // nothing sent.
    const seq::UsartSettings settings =
        seq::UsartSettingsFromText(U_speed->text().toStdString(), D_bits->currentText().toStdString(),
                                   static_cast<std::uint8_t>(S_bits->currentIndex()),
                                   static_cast<std::uint8_t>(Par->currentIndex()),
                                   static_cast<std::uint8_t>(U_mode->currentIndex()));
    // The record holds the configuration even when the lookup fails.
    seq::StageUsartConfigure(Exchange, settings);
    // Configures from scratch: a board plugged in again will do.
    if (LookUpBoard() == BoardLookup::Gone) return;
    ActiveChannel = Channel::Usart;
    HidBoardLink().SendRecord(Exchange);
    ShowUsartState(StartButton::Keep, StartButton::Enable);
    SetPanelText(Panel::Bus, QStringLiteral("USART Starting"));
    // The board is configured either way; a rate far from the speed typed
    // is worth a word, as most devices on the line would not understand it.
    const std::string warning = UsartRateWarning(StrToInt(U_speed->text().toStdString()));
    if (!warning.empty()) {
        const QString text = QString::fromStdString(warning);
        if (ShowWarningBox) {
            ShowWarningBox(text);
        } else {
            ShowStandardWarningBox(this, text);
        }
    }
}

void TForm1::U_StartClick() {
    // A board plugged in again since Apply has lost the line settings.
    if (LookUpBoard() != BoardLookup::Same) return;
    // Decided by the flag alone: after an unplug the caption may still read
    // "Stop" while the USART is no longer running.
    if (UsartRunning != 0) {
        UsartRunning = 0;
        ShowUsartState(StartButton::Enable);
        Timer2->stop();
        static_cast<void>(seq::UsartStop(HidBoardLink(), Exchange));  // a failure shows at the next lookup
        SetPanelText(Panel::Bus, QStringLiteral("STOPPED"));
        ActiveChannel = Channel::Idle;
    } else {
        UsartRunning = 1;
        usartPanesSaveable_ = true;
        ShowUsartState(StartButton::Disable);
        if (!Timer2->isActive()) Timer2->start();
        static_cast<void>(seq::UsartStart(HidBoardLink(), Exchange));  // a failure shows at the next lookup
        SetPanelText(Panel::Bus, QStringLiteral("USART Started"));
        ActiveChannel = Channel::Usart;
    }
}

// The USART page's controls: Start offers to start or stop by UsartRunning,
// Send works while the USART runs, Save once the page has something to
// save; Apply and Start as the caller says.
void TForm1::ShowUsartState(StartButton apply, StartButton start) {
    U_Start->setText(UsartRunning != 0 ? QStringLiteral("Stop") : QStringLiteral("Start"));
    U_Send->setEnabled(UsartRunning != 0);
    U_Save->setEnabled(usartPanesSaveable_);
    SetStartButton(U_Apply, apply);
    SetStartButton(U_Start, start);
}

// The USART Send button (and the Enter key in the entry): one UsartTransmit
// message per byte of the entry, the entry listed in the transmit list.
void TForm1::U_SendClick() {
    // The entry goes out in the program's code page, one byte per character.
    // It is read whole first: a refused entry, or one with nothing to send, changes
    // nothing at all.
    const QString entry = U_Data->text();
    const UsartLineScan scan = ScanUsartLine(entry.toStdU16String());
    if (scan.error) throw *scan.error;
    if (!scan.listed) return;

    // The poller pauses so no read lands between the bytes of one entry.
    Timer2->stop();
    if (LookUpBoard() != BoardLookup::Same) return;
    static_cast<void>(seq::UsartSendBytes(HidBoardLink(), Exchange, scan.bytes));  // a failure shows at the next lookup
    if (scan.stepCounter) StepCounter = *scan.stepCounter;
    U_Trans->addLine(entry);

    if (!Timer2->isActive()) Timer2->start();
    usartPanesSaveable_ = true;
    ShowUsartState();
    SetPanelText(Panel::Transmitted, QStringLiteral("T ---->"));
}

// The USART branch of the receive poller, run after each read: one received
// byte becomes one line of the receive pane and is acknowledged.
void TForm1::UsartReceiveTick() {
    const std::optional<std::uint8_t> value = seq::UsartTakeValue(HidBoardLink(), Exchange);
    if (!value) return;
    SetPanelText(Panel::Received, QStringLiteral("R <----"));
    U_Rec->appendPlainText(QString::fromStdU16String(UsartReceiveLine(*value, UsartHexView != 0)));
}

// The HEX/ASCII button under the USART panes. The caption names the view the
// next click selects; only lines received afterwards take the new view.
void TForm1::U_HexClick() {
    if (UsartHexView != 0) {
        U_Hex->setText(QStringLiteral("HEX"));
        UsartHexView = 0;
    } else {
        U_Hex->setText(QStringLiteral("ASCII"));
        UsartHexView = 1;
    }
}
