// The SPI branches of the receive poller, after the read: show the waiting
// value in S_Rec and acknowledge it.

#include <QPlainTextEdit>
#include <QTimer>

#include "channels/spi/Bcd.h"
#include "channels/spi/PaneLines.h"
#include "device/HidLib.h"
#include "device/Messages.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/Unit1.h"

// ackSelector 2: master after a read request; the poller stops at the first
// reply with nothing waiting. 4: slave; the poller keeps running.
void TForm1::SpiReceiveTick(unsigned char ackSelector) {
    if (Exchange[9] == 0) {
        if (ackSelector != 4) Timer2->stop();
        return;
    }
    SetPanelText(4, QStringLiteral("R <----"));
    AppendReceiveLine(S_Rec, QString::fromStdString(ReceivedValueText(Exchange[8], BcdView != 0)));
    // Byte 8 keeps the value; the rest of the reply goes out with the ack.
    if (ackSelector == 4) msg::SlaveAck(Exchange);
    else msg::SpiAck(Exchange);
    HidLib.SendRecord(&Exchange);
}
