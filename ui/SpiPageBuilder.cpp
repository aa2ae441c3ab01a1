// The SPI page's controls with their start states.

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
#include "core/SpiSpeeds.h"

using namespace controls;

namespace {
// Shown as the hover hint of S_Int through SetHint below.
const QString IntervalHint = QStringLiteral("Интервал автоматической отправки в миллисекундах");
// Shown as the hover hint of S_Auto through SetHint below.
const QString AutoHint = QStringLiteral("Автоматическая отправка строки из поля ввода с заданным интервалом");
// The board's SPI rates, in the order of its speed code (core/SpiSpeeds.h).
QStringList SpiSpeedItems() {
    // Items follow SpiSpeeds in table order, so a combo index is the position of that entry in
    // SpiSpeeds. Each text is copied from its data and size, so it need not end in a null.
    QStringList items;
    for (const SpiSpeed& speed : SpiSpeeds)
        items << QString::fromLatin1(speed.text.data(), static_cast<qsizetype>(speed.text.size()));
    return items;
}

}  // namespace

// Fills the frame's three areas (settings column, transfer area, button strip) and stores every
// control in its TForm1 field. The TForm1 constructor calls this before it connects handlers to
// S_Auto, S_Apply, S_Send, S_Bin, sButton11, S_Save and S_Trans, so each of those fields must be
// set here.
void BuildSpiPage(TForm1& f, QWidget* page) {
    const BusPageFrame frame = MakeBusPageFrame(page);
    QWidget* col = frame.settings;

    Label(col, QStringLiteral("Mode:"), 6, 14);
    // Index 1 starts the page in "Master".
    f.S_Mode1 = DropDown(col, QStringLiteral("S_Mode1"), 45, 10, 62, 22, {"Slave", "Master"}, 1);
    Label(col, QStringLiteral("Speed:"), 5, 56);
    // Index 1 starts on the second entry of SpiSpeeds.
    f.S_Speed = DropDown(col, QStringLiteral("S_Speed"), 45, 50, 62, 22, SpiSpeedItems(), 1);
    Label(col, QStringLiteral("Mode:"), 6, 94);
    f.S_Mode2 = DropDown(col, QStringLiteral("S_Mode2"), 45, 90, 62, 22, {"Mode 0", "Mode 1", "Mode 2", "Mode 3"}, 0);
    Label(col, QStringLiteral("Method:"), 6, 134);
    f.S_Method = DropDown(col, QStringLiteral("S_Method"), 46, 130, 61, 22, {"Direct", "Inverse"}, 0);
    Label(col, QStringLiteral("Interval:"), 6, 182);
    // The interval field starts with the text "1000".
    f.S_Int = Edit(col, QStringLiteral("S_Int"), 49, 178, 61, 21, QStringLiteral("1000"));
    SetHint(f.S_Int, IntervalHint);
    // Auto send, Send and Save get false in this last argument; ShowSpiState later enables these
    // three only while the bus runs or once the page has something to save.
    f.S_Auto = ColumnButton(col, QStringLiteral("S_Auto"), QStringLiteral("Auto send"), 3, 205, 104, 28, false);
    SetHint(f.S_Auto, AutoHint);
    f.S_Apply = ColumnButton(col, QStringLiteral("S_Apply"), QStringLiteral("Apply"), 3, 268, 104, 41, true);

    QWidget* xfer = frame.transfer;
    // The text given here spells out the line syntax for sends and reads. The TForm1 constructor
    // installs the window's event filter on S_Data, so key presses here reach S_DataKeyDown.
    f.S_Data = EntryLine(xfer, QStringLiteral("S_Data"),
                         QStringLiteral("Передача данных: \"Адрес ячейки памяти Данные\" A/a00h D/d00h "
                                        "Чтение данных: \"Адрес ячейки памяти Символ чтения\" A/a00h R/r"));
    f.S_Send = Button(xfer, QStringLiteral("S_Send"), QStringLiteral("Send"), 306, 10, 63, 25, false);
    // The TForm1 constructor sets this list's onMouseDown to S_TransMouseDown.
    f.S_Trans = TransmitList(xfer, QStringLiteral("S_Trans"));
    f.S_Rec = ReceivePane(xfer, QStringLiteral("S_Rec"), false);

    QWidget* strip = frame.buttons;
    f.S_Bin = Button(strip, QStringLiteral("S_Bin"), QStringLiteral("BIN"), 3, 10, 75, 20, true);
    // The page's Clear button, wired to sButton11Click.
    f.sButton11 = Button(strip, QStringLiteral("sButton11"), QStringLiteral("Clear"), 149, 10, 75, 20, true);
    f.S_Save = Button(strip, QStringLiteral("S_Save"), QStringLiteral("Save"), 295, 11, 75, 20, false);
}
