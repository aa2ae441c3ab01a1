// The USART page's controls with their start states.

#include <QStringList>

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

// Creates the USART controls and stores each one in its field on f, so handlers elsewhere reach
// them through the form. The frame splits the page into a settings column, a transfer area and a
// button strip.
void BuildUsartPage(TForm1& f, QWidget* page) {
    const BusPageFrame frame = MakeBusPageFrame(page);
    QWidget* col = frame.settings;

    Label(col, QStringLiteral("Speed:"), 7, 14);
    f.U_speed = Edit(col, QStringLiteral("U_speed"), 48, 10, 59, 21, QStringLiteral("9600"));
    Label(col, QStringLiteral("Data Bits:"), 7, 54);
    // Start index 3 picks "8" from the list 5 to 9.
    f.D_bits = DropDown(col, QStringLiteral("D_bits"), 61, 50, 46, 22, {"5", "6", "7", "8", "9"}, 3);
    Label(col, QStringLiteral("Stop Bits:"), 7, 93);
    // Index 0 starts with one stop bit.
    f.S_bits = DropDown(col, QStringLiteral("S_bits"), 61, 90, 46, 22, {"1", "2"}, 0);
    Label(col, QStringLiteral("Parity:"), 7, 134);
    // Index 0 starts parity at "None".
    f.Par = DropDown(col, QStringLiteral("Par"), 45, 130, 62, 22, {"None", "Odd", "Even"}, 0);
    Label(col, QStringLiteral("Mode:"), 7, 174);
    // Index 0 starts the mode at "Asynch".
    f.U_mode = DropDown(col, QStringLiteral("U_mode"), 45, 170, 62, 22, {"Asynch", "Synch"}, 0);
    f.U_Apply = ColumnButton(col, QStringLiteral("U_Apply"), QStringLiteral("Apply"), 3, 221, 104, 41, false);
    // Start sits below Apply: Apply spans y 221 to 262, leaving a 6-pixel gap before 268.
    f.U_Start = ColumnButton(col, QStringLiteral("U_Start"), QStringLiteral("Start"), 3, 268, 104, 41, false);

    QWidget* xfer = frame.transfer;
    f.U_Data = EntryLine(xfer, QStringLiteral("U_Data"),
                         QStringLiteral("Отправка данных HEX: 00 00 ...  Отправка строки: S/s 0000.."));
    f.U_Send = Button(xfer, QStringLiteral("U_Send"), QStringLiteral("Send"), 306, 10, 63, 25, false);
    f.U_Trans = TransmitList(xfer, QStringLiteral("U_Trans"));
    f.U_Rec = ReceivePane(xfer, QStringLiteral("U_Rec"), true);

    QWidget* strip = frame.buttons;
    // The strip buttons sit 146 pixels apart, at x 3, 149 and 295, each 75 wide.
    f.U_Hex = Button(strip, QStringLiteral("U_Hex"), QStringLiteral("HEX"), 3, 10, 75, 20, true);
    f.sButton3 = Button(strip, QStringLiteral("sButton3"), QStringLiteral("Clear"), 149, 10, 75, 20, true);
    f.U_Save = Button(strip, QStringLiteral("U_Save"), QStringLiteral("Save"), 295, 10, 75, 20, false);
}
