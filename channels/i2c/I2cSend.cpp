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

// Shows the byte the last read brought (byte 8) as a decimal line of the
// receive pane, decoded from BCD while the BCD base is in force.
void ShowByteRead(ReceiveMemo* pane) {
    const std::uint8_t value = BcdView == 1 ? FromBcd(Exchange[8]) : Exchange[8];
    AppendReceiveLine(pane, QString::number(value));
}

}  // namespace

void TForm1::I_SendClick() {
    if (!FindDevice()) {
        ActiveChannel = 0;
        return;
    }
    ActiveChannel = 3;

    const QString typed = I_Data->text();
    AppendTransmitLine(I_Trans, typed);

    const std::u16string line = typed.toStdU16String();
    const i2c::LineSteps scan = i2c::ScanI2cLine(std::u16string_view(line), BcdView == 1);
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
                HidLib.ReceiveRecord(&Exchange);
                ShowByteRead(I_Rec);
                break;
            case i2c::Action::ReadFinal:
                HidLib.ReceiveRecord(&Exchange);
                SetPanelText(4, QStringLiteral("R <----"));
                ShowByteRead(I_Rec);
                break;
        }
    }
    // What was sent stays sent, even inside an open transaction; the error
    // ends the handler before the marks.
    if (scan.error) throw PlatformError(*scan.error);

    I_Save->setEnabled(true);
    SetPanelText(5, QStringLiteral("T ---->"));
}
