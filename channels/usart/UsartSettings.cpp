// The USART page's settings column: Apply sends the line configuration, Start
// toggles the board's USART and, with it, the receive poller.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "SpeedDivisor.h"
#include "device/FindDevice.h"
#include "device/HidLib.h"
#include "device/Messages.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/StrToInt.h"
#include "ui/Unit1.h"

void TForm1::U_ApplyClick() {
    ActiveChannel = 1;
    // A speed that is not an integer, or whose divisor does not fit the
    // board's byte, ends the handler here with ActiveChannel left at 1 and
    // nothing sent.
    const std::int32_t speed = StrToInt(U_speed->text().toStdString());
    const std::uint8_t divisor = UsartSpeedDivisorByte(speed);
    const auto dataBits = static_cast<std::uint8_t>(StrToInt(D_bits->currentText().toStdString()));
    msg::UsartConfigure(Exchange, divisor, dataBits, static_cast<std::uint8_t>(S_bits->currentIndex()),
                        static_cast<std::uint8_t>(Par->currentIndex()),
                        static_cast<std::uint8_t>(U_mode->currentIndex()));
    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    HidLib.SendRecord(&Exchange);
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
        msg::UsartStop(Exchange);
        U_Start->setText(QStringLiteral("Start"));
        U_Apply->setEnabled(true);
        U_Send->setEnabled(false);
        Timer2->stop();
        HidLib.SendRecord(&Exchange);
        SetPanelText(3, QStringLiteral("STOPPED"));
        ActiveChannel = 0;
        UsartRunning = 0;
    } else {
        msg::UsartStart(Exchange);
        U_Start->setText(QStringLiteral("Stop"));
        U_Apply->setEnabled(false);
        U_Send->setEnabled(true);
        U_Save->setEnabled(true);
        if (!Timer2->isActive()) Timer2->start();
        HidLib.SendRecord(&Exchange);
        SetPanelText(3, QStringLiteral("USART Started"));
        ActiveChannel = 1;
        UsartRunning = 1;
    }
}
