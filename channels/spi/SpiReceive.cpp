// The SPI branches of the receive poller, after the read: show the waiting
// value in S_Rec and acknowledge it.

#include <QPlainTextEdit>
#include <QTimer>

#include "core/Bcd.h"
#include "channels/spi/PaneLines.h"
#include "core/BusSequences.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

// ackSelector 2: master after a read request; the poller stops at the first
// reply with nothing waiting. 4: slave; the poller keeps running.
void TForm1::SpiReceiveTick(unsigned char ackSelector) {
    const bool slave = ackSelector == 4;
    const std::optional<std::uint8_t> value =
        seq::SpiTakeValue(HidBoardLink(), Exchange, slave ? seq::SpiAckFor::Slave : seq::SpiAckFor::Master);
    if (!value) {
        if (!slave) Timer2->stop();
        return;
    }
    SetPanelText(4, QStringLiteral("R <----"));
    AppendReceiveLine(S_Rec, QString::fromStdString(ReceivedValueText(*value, BcdView != 0)));
}
