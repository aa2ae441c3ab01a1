// The SPI page's Apply/Stop button: configures and starts the SPI port in the
// selected role, or stops it.

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "device/FindDevice.h"
#include "core/BusSequences.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

void TForm1::S_ApplyClick() {
    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    if (!SpiRunning) {
        const bool slave = S_Mode1->currentIndex() == 0;
        seq::SpiConfigure(HidBoardLink(), Exchange,
                          {static_cast<std::uint8_t>(S_Speed->currentIndex()),
                           static_cast<std::uint8_t>(S_Mode1->currentIndex()),
                           static_cast<std::uint8_t>(S_Mode2->currentIndex()),
                           static_cast<std::uint8_t>(S_Method->currentIndex())});
        // A slave cannot start a transfer, so it has nothing to repeat.
        S_Auto->setEnabled(!slave);
        S_Send->setEnabled(true);
        S_Apply->setText(QStringLiteral("Stop"));
        // As slave the board receives whenever the outside master clocks, so
        // the poller runs from now on; as master only a read request starts it.
        if (slave) Timer2->start();
        SetPanelText(3, QStringLiteral("SPI Started"));
        ActiveChannel = slave ? 3 : 2;
        SpiRunning = 1;
    } else {
        seq::SpiStop(HidBoardLink(), Exchange);
        S_Auto->setEnabled(false);
        S_Send->setEnabled(false);
        Timer2->stop();
        S_Apply->setText(QStringLiteral("Apply"));
        SetPanelText(3, QStringLiteral("STOPPED"));
        ActiveChannel = 0;
        SpiRunning = 0;
    }
}
