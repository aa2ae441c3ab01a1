// The USART branch of the receive poller, run after each read: one received
// byte becomes one line of the receive pane and is acknowledged.

#include <QPlainTextEdit>

#include "core/UsartReceiveLine.h"
#include "core/BusSequences.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

void TForm1::UsartReceiveTick() {
    const std::optional<std::uint8_t> value = seq::UsartTakeValue(HidBoardLink(), Exchange);
    if (!value) return;
    SetPanelText(4, QStringLiteral("R <----"));
    U_Rec->appendPlainText(QString::fromStdU16String(UsartReceiveLine(*value, UsartHexView != 0)));
}
