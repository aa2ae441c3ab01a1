// The I2C page's Send: logs the entry line and runs its transaction on the
// bus. Reads happen right here, one record per byte, and every byte read
// becomes a line of the receive pane.

#include <QLineEdit>
#include "log/ReceiveMemo.h"
#include <QPushButton>

#include "channels/i2c/I2cLine.h"
#include "channels/spi/Bcd.h"
#include "channels/spi/PaneLines.h"
#include "device/FindDevice.h"
#include "device/HidLib.h"
#include "device/Messages.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/PlatformError.h"
#include "ui/Unit1.h"

namespace {

// Fetches the next byte of a read and shows it as a line of the receive pane
// in the base in force. A fetch that failed brought no byte: its line reads
// "--", so the pane still holds one line per byte asked for. True when a
// byte came.
bool FetchByteRead(ReceiveMemo* pane) {
    if (!HidLib.ReceiveRecord(&Exchange)) {
        AppendReceiveLine(pane, QStringLiteral("--"));
        return false;
    }
    AppendReceiveLine(pane, QString::fromStdString(ReceivedValueText(Exchange[8], BcdView == 1)));
    return true;
}

}  // namespace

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

    for (const i2c::Step& step : scan.steps) {
        switch (step.action) {
            case i2c::Action::StartCondition:
                msg::I2cStartCondition(Exchange);
                HidLib.SendRecord(&Exchange);
                break;
            case i2c::Action::WriteByte:
                msg::I2cWriteByte(Exchange, step.value);
                HidLib.SendRecord(&Exchange);
                break;
            case i2c::Action::StopCondition:
                msg::I2cStopCondition(Exchange);
                HidLib.SendRecord(&Exchange);
                break;
            case i2c::Action::ReadBegin:
                msg::I2cReadBegin(Exchange);
                HidLib.SendRecord(&Exchange);
                break;
            case i2c::Action::ReadLast:
                msg::I2cReadLast(Exchange);
                HidLib.SendRecord(&Exchange);
                break;
            case i2c::Action::ReadNext:
                FetchByteRead(I_Rec);
                break;
            case i2c::Action::ReadFinal:
                if (FetchByteRead(I_Rec)) SetPanelText(4, QStringLiteral("R <----"));
                break;
        }
    }
    I_Save->setEnabled(true);
    SetPanelText(5, QStringLiteral("T ---->"));
}
