// The HEX/ASCII button under the USART panes. The caption names the view the
// next click selects; only lines received afterwards take the new view.

#include <QPushButton>

#include "ui/ChannelState.h"
#include "ui/Unit1.h"

void TForm1::U_HexClick() {
    if (UsartHexView != 0) {
        U_Hex->setText(QStringLiteral("HEX"));
        UsartHexView = 0;
    } else {
        U_Hex->setText(QStringLiteral("ASCII"));
        UsartHexView = 1;
    }
}
