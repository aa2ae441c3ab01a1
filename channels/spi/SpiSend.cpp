// The SPI page's Send: logs the entry line and sends the writes and read
// requests it holds, in order, to the line's one memory address.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "core/Cp1251.h"
#include "channels/spi/PaneLines.h"
#include "core/SpiEntryScan.h"
#include "device/FindDevice.h"
#include "core/BusSequences.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

void TForm1::S_SendClick() {
    // A send ends any polling, the endless slave polling included.
    Timer2->stop();
    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    ActiveChannel = 2;

    const QString typed = S_Data->text();
    AppendTransmitLine(S_Trans, typed);

    const SpiEntryScan scan = ScanSpiEntry(EncodeCp1251(typed.toStdU16String()));
    // A read request's reply comes through the poller.
    if (seq::SpiSendLine(HidBoardLink(), Exchange, scan).readRequested) Timer2->start();
    if (scan.stepCounter) StepCounter = *scan.stepCounter;
    // What was sent stays sent; the error ends the handler before the marks.
    if (scan.error) throw *scan.error;

    S_Save->setEnabled(true);
    SetPanelText(5, QStringLiteral("T ---->"));
}
