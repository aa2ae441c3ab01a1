// The I2C page's controls with their start states.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "BusPageFrame.h"
#include "Controls.h"
#include "FormBuilders.h"
#include "Unit1.h"

using namespace controls;

// Fills the three areas that MakeBusPageFrame gives the I2C page, storing each control in the
// form's public member of the same name.
void BuildI2cPage(TForm1& f, QWidget* page) {
    const BusPageFrame frame = MakeBusPageFrame(page);
    QWidget* col = frame.settings;

    Label(col, QStringLiteral("Interval:"), 6, 124);
    // The interval text starts at "1000", and its Russian hint gives the auto-send interval in
    // milliseconds.
    f.I_Int = Edit(col, QStringLiteral("I_Int"), 46, 120, 61, 21, QStringLiteral("1000"));
    SetHint(f.I_Int, QStringLiteral("Интервал автоматической отправки в миллисекундах"));
    // Auto send, Send and Save start disabled, while Start, BIN and Clear start enabled.
    f.I_Auto = ColumnButton(col, QStringLiteral("I_Auto"), QStringLiteral("Auto send"), 3, 163, 104, 28, false);
    SetHint(f.I_Auto, QStringLiteral("Автоматическая отправка строки из поля ввода с заданным интервалом"));
    f.I_Start = ColumnButton(col, QStringLiteral("I_Start"), QStringLiteral("Start"), 3, 268, 104, 41, true);

    QWidget* xfer = frame.transfer;
    // The hint gives the line's syntax: for a write, the device address, memory cell address and
    // data; for a read, the device address, cell address, device address again and a count. Each
    // is a letter followed by a hex value.
    f.I_Data = EntryLine(xfer, QStringLiteral("I_Data"),
                         QStringLiteral(
                             "Передача данных: \"Адрес устройства Адрес ячейки памяти Данные\" A/a00h M/m00h D/d00h "
                             "Чтение данных: \"Адрес устройства Адрес ячейки памяти Адрес устройства Количество "
                             "ячеек для чтения\" A/a00h M/m00h A/a00h R/r0"));
    f.I_Send = Button(xfer, QStringLiteral("I_Send"), QStringLiteral("Send"), 306, 10, 63, 25, false);
    f.I_Trans = TransmitList(xfer, QStringLiteral("I_Trans"));
    // Passing false for readOnly leaves this receive pane editable.
    f.I_Rec = ReceivePane(xfer, QStringLiteral("I_Rec"), false);

    QWidget* strip = frame.buttons;
    f.I_Bin = Button(strip, QStringLiteral("I_Bin"), QStringLiteral("BIN"), 3, 10, 75, 20, true);
    f.sButton23 = Button(strip, QStringLiteral("sButton23"), QStringLiteral("Clear"), 149, 10, 75, 20, true);
    f.I_Save = Button(strip, QStringLiteral("I_Save"), QStringLiteral("Save"), 295, 10, 75, 20, false);
}
