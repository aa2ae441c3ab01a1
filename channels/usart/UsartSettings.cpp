// The USART page's settings column: Apply sends the line configuration, Start
// toggles the board's USART and, with it, the receive poller.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/BusSequences.h"
#include "device/FindDevice.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

void TForm1::U_ApplyClick() {
    ActiveChannel = 1;
    // A speed that is not an integer, or whose divisor does not fit the
    // board's byte, ends the handler here with ActiveChannel left at 1 and
    // nothing sent.
    const seq::UsartSettings settings = seq::UsartSettingsFromText(
        U_speed->text().toStdString(), D_bits->currentText().toStdString(),
        static_cast<std::uint8_t>(S_bits->currentIndex()), static_cast<std::uint8_t>(Par->currentIndex()),
        static_cast<std::uint8_t>(U_mode->currentIndex()));
    // The record holds the configuration even when the lookup fails.
    seq::StageUsartConfigure(Exchange, settings);
    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    HidBoardLink().SendRecord(Exchange);
    U_Start->setEnabled(true);
    SetPanelText(3, QStringLiteral("USART Starting"));
}

void TForm1::U_StartClick() {
    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    // Decided by the flag alone: after an unplug the caption may still read
    // "Stop" while the USART is no longer running.
    if (UsartRunning != 0) {
        U_Start->setText(QStringLiteral("Start"));
        U_Apply->setEnabled(true);
        U_Send->setEnabled(false);
        Timer2->stop();
        seq::UsartStop(HidBoardLink(), Exchange);
        SetPanelText(3, QStringLiteral("STOPPED"));
        ActiveChannel = 0;
        UsartRunning = 0;
    } else {
        U_Start->setText(QStringLiteral("Stop"));
        U_Apply->setEnabled(false);
        U_Send->setEnabled(true);
        U_Save->setEnabled(true);
        if (!Timer2->isActive()) Timer2->start();
        seq::UsartStart(HidBoardLink(), Exchange);
        SetPanelText(3, QStringLiteral("USART Started"));
        ActiveChannel = 1;
        UsartRunning = 1;
    }
}
