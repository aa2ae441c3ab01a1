// The I2C page's Send: logs the entry line and runs its transaction on the
// bus. Reads happen right here, one record per byte, and every byte read
// becomes a line of the receive pane.

#include <QLineEdit>
#include "log/ReceiveMemo.h"
#include <QPushButton>

#include "core/I2cLine.h"
#include "core/Bcd.h"
#include "channels/spi/PaneLines.h"
#include "device/FindDevice.h"
#include "core/BusSequences.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/HidBoardLink.h"
#include "core/PlatformError.h"
#include "ui/Unit1.h"

void TForm1::I_SendClick() {
    // The whole line is checked first: a line with an error is refused
    // before anything is looked up, sent or listed.
    const QString typed = I_Data->text();
    const std::u16string line = typed.toStdU16String();
    const i2c::LineSteps scan = i2c::ScanI2cLine(std::u16string_view(line));
    if (scan.error) throw PlatformError(*scan.error);

    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    ActiveChannel = 3;
    AppendTransmitLine(I_Trans, typed);

    // Every byte asked for becomes a line of the receive pane in the base in
    // force; a fetch that failed brought no byte and its line reads "--", so
    // the pane still holds one line per byte asked for.
    seq::I2cRunSteps(HidBoardLink(), Exchange, scan.steps,
                     [this](std::optional<std::uint8_t> value, bool last) {
                         if (!value) {
                             AppendReceiveLine(I_Rec, QStringLiteral("--"));
                             return;
                         }
                         AppendReceiveLine(I_Rec, QString::fromStdString(ReceivedValueText(*value, BcdView == 1)));
                         if (last) SetPanelText(4, QStringLiteral("R <----"));
                     });
    I_Save->setEnabled(true);
    SetPanelText(5, QStringLiteral("T ---->"));
}
