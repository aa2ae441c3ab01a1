// The Memory page's controls: part, 7-bit device address, file, the four
// jobs with Cancel and a progress bar, the hex view with Save, and the
// clock's time with "Set clock from PC".

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "Controls.h"
#include "FormBuilders.h"
#include "Unit1.h"
#include "core/EepromParts.h"

using namespace controls;

// Lays out the Memory page in three stacked areas at fixed pixel positions: a group with settings,
// jobs and progress, a read-only hex view below it, and a clock strip at the bottom. Each control
// is stored in the form's member of the same name and gets an accessible name.
void BuildMemoryPage(TForm1& f, QWidget* page) {
    // With an empty title, the group only frames its controls.
    QGroupBox* top = Group(page, QString(), 3, 0, 489, 92);

    Label(top, QStringLiteral("Part:"), 6, 12);
    QStringList parts;
    int defaultIndex = 0;
    // Parts are listed in KnownParts order. The index is taken before the name is appended, so it
    // matches the 24C256's position, and if no part has that name the index stays 0.
    for (const mem::EepromPart& p : mem::KnownParts()) {
        if (p.name == "24C256") defaultIndex = static_cast<int>(parts.size());
        parts << QString::fromStdString(p.name);
    }
    f.M_Part = DropDown(top, QStringLiteral("M_Part"), 36, 8, 80, 21, parts, defaultIndex);
    f.M_Part->setAccessibleName(QStringLiteral("Part"));
    Label(top, QStringLiteral("Address:"), 124, 12);
    // The address starts at "0x50". Shifted left one bit, that gives the bus bytes 0xA0 for a
    // write and 0xA1 for a read, which is what its hint refers to.
    f.M_Address = Edit(top, QStringLiteral("M_Address"), 176, 8, 44, 21, QStringLiteral("0x50"));
    f.M_Address->setAccessibleName(QStringLiteral("Device address (7-bit)"));
    SetHint(f.M_Address, QStringLiteral("7-битный адрес устройства: 0x50 = байты адреса A0/A1"));
    Label(top, QStringLiteral("File:"), 228, 12);
    // The file field starts empty, and its hint accepts a binary file or an Intel HEX (.hex) file.
    f.M_File = Edit(top, QStringLiteral("M_File"), 256, 8, 196, 21, QString());
    f.M_File->setAccessibleName(QStringLiteral("File"));
    SetHint(f.M_File, QStringLiteral("Двоичный файл или Intel HEX (.hex)"));
    f.M_Browse = Button(top, QStringLiteral("M_Browse"), QStringLiteral("..."), 456, 8, 26, 21, true);
    f.M_Browse->setAccessibleName(QStringLiteral("Browse for a file"));

    f.M_Read = Button(top, QStringLiteral("M_Read"), QStringLiteral("Read"), 6, 36, 66, 24, true);
    f.M_Write = Button(top, QStringLiteral("M_Write"), QStringLiteral("Write"), 76, 36, 66, 24, true);
    f.M_Verify = Button(top, QStringLiteral("M_Verify"), QStringLiteral("Verify"), 146, 36, 66, 24, true);
    f.M_Erase = Button(top, QStringLiteral("M_Erase"), QStringLiteral("Erase"), 216, 36, 66, 24, true);
    // Cancel and Save start disabled, while the four job buttons start enabled.
    f.M_Cancel = Button(top, QStringLiteral("M_Cancel"), QStringLiteral("Cancel"), 286, 36, 66, 24, false);
    f.M_Save = Button(top, QStringLiteral("M_Save"), QStringLiteral("Save"), 416, 36, 66, 24, false);
    SetHint(f.M_Save, QStringLiteral("Сохранить показанные данные в файл"));

    f.M_Progress = new QProgressBar(top);
    f.M_Progress->setObjectName(QStringLiteral("M_Progress"));
    f.M_Progress->setGeometry(6, 66, 200, 18);
    // With a range of 0 to 100, the bar's value reads as a percentage.
    f.M_Progress->setRange(0, 100);
    f.M_Progress->setValue(0);
    f.M_Progress->setAccessibleName(QStringLiteral("Progress"));
    f.M_Status = new QLabel(top);
    f.M_Status->setObjectName(QStringLiteral("M_Status"));
    f.M_Status->setGeometry(212, 66, 270, 18);
    f.M_Status->setAccessibleName(QStringLiteral("Job status"));

    f.M_View = new QPlainTextEdit(page);
    f.M_View->setObjectName(QStringLiteral("M_View"));
    f.M_View->setGeometry(3, 96, 489, 186);
    f.M_View->setReadOnly(true);
    // Turning wrapping off keeps each hex line on one row, and the system's fixed-width font at 10
    // pixels keeps the columns aligned.
    f.M_View->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    f.M_View->setFont(mono);
    f.M_View->setAccessibleName(QStringLiteral("Memory contents"));

    // The clock strip is an untitled group, 30 pixels high, just below the view.
    QGroupBox* clock = Group(page, QString(), 3, 284, 489, 30);
    f.M_ClockTime = new QLabel(QStringLiteral("Clock: -"), clock);
    f.M_ClockTime->setObjectName(QStringLiteral("M_ClockTime"));
    f.M_ClockTime->setGeometry(6, 6, 300, 18);
    f.M_ClockTime->setAccessibleName(QStringLiteral("Clock time"));
    f.M_ClockSet =
        Button(clock, QStringLiteral("M_ClockSet"), QStringLiteral("Set clock from PC"), 352, 3, 130, 24, true);
}
