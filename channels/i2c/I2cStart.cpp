// The I2C page's Start/Stop button: configures or disables the board's I2C
// channel. Decides by I2cRunning alone, never by the caption.

#include <QPushButton>

#include "device/FindDevice.h"
#include "core/BusSequences.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

void TForm1::I_StartClick() {
    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    if (!I2cRunning) {
        seq::I2cConfigure(HidBoardLink(), Exchange);
        I_Auto->setEnabled(true);
        I_Send->setEnabled(true);
        I_Start->setText(QStringLiteral("Stop"));
        SetPanelText(3, QStringLiteral("I2C Started"));
        ActiveChannel = 3;
        I2cRunning = 1;
    } else {
        seq::I2cDisable(HidBoardLink(), Exchange);
        I_Auto->setEnabled(false);
        I_Send->setEnabled(false);
        I_Start->setText(QStringLiteral("Start"));
        SetPanelText(3, QStringLiteral("STOPPED"));
        ActiveChannel = 0;
        I2cRunning = 0;
    }
}
