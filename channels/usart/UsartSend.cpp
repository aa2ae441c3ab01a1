// The USART Send button (and the Enter key in the entry): one UsartTransmit
// message per byte of the entry, the entry listed in the transmit list.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "core/UsartEntry.h"
#include "core/Cp1251.h"
#include "device/FindDevice.h"
#include "core/BusSequences.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "ui/Unit1.h"

void TForm1::U_SendClick() {
    // The entry goes out in the program's code page, one byte per character.
    // It is read first: a refused entry, or one with nothing to send, changes
    // nothing at all.
    const QString entry = U_Data->text();
    const UsartEntryScan scan = ScanUsartEntry(EncodeCp1251(entry.toStdU16String()));
    if (scan.error) throw *scan.error;
    if (!scan.listed) return;

    // The poller pauses so no read lands between the bytes of one entry.
    Timer2->stop();
    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    seq::UsartTransmitBytes(HidBoardLink(), Exchange, scan.bytes);
    if (scan.stepCounter) StepCounter = *scan.stepCounter;
    U_Trans->addItem(entry);

    if (!Timer2->isActive()) Timer2->start();
    U_Save->setEnabled(true);
    SetPanelText(5, QStringLiteral("T ---->"));
}
