// The USART branch of the receive poller, run after each read: one received
// byte becomes one line of the receive pane and is acknowledged.

#include <QPlainTextEdit>

#include "UsartReceiveLine.h"
#include "device/HidLib.h"
#include "device/Messages.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/Unit1.h"

void TForm1::UsartReceiveTick() {
    if (Exchange[9] == 0) return;
    SetPanelText(4, QStringLiteral("R <----"));
    U_Rec->appendPlainText(QString::fromStdU16String(UsartReceiveLine(Exchange[8], UsartHexView != 0)));
    msg::UsartAck(Exchange);
    HidLib.SendRecord(&Exchange);
}
