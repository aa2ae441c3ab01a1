#pragma once
// Small factories for the window's controls: each places a control at fixed
// pixel coordinates inside its parent, names it after its form name and
// gives it the look the pages share.

#include <QString>
#include <QStringList>

class QComboBox;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class TransferList;
class ReceiveMemo;
class QPushButton;
class QWidget;

namespace controls {

// The first of the families that is installed, else the first.
QString InstalledFamily(const QStringList& candidates);

// Tahoma at the given pixel height (Qt falls back when it is not installed).
QFont Tahoma(int pixelSize, bool bold = false);

QGroupBox* Group(QWidget* parent, const QString& name, int left, int top, int width, int height);
QLabel* Label(QWidget* parent, const QString& text, int left, int top);
QLabel* CaptionLabel(QWidget* parent, const QString& text, int left, int top);
QLineEdit* Edit(QWidget* parent, const QString& name, int left, int top, int width, int height, const QString& text);
QLineEdit* EntryLine(QWidget* parent, const QString& name, const QString& hint);
QComboBox* DropDown(QWidget* parent, const QString& name, int left, int top, int width, int height,
                    const QStringList& items, int index);
// Buttons of a settings column: bold Tahoma 13 pixels.
QPushButton* ColumnButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                          int height, bool enabled);
// Any other button: the window's default font.
QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height, bool enabled);
TransferList* TransmitList(QWidget* parent, const QString& name);
ReceiveMemo* ReceivePane(QWidget* parent, const QString& name, bool readOnly);

// A hint shown while the pointer rests on the control, hidden after 10 s.
void SetHint(QWidget* control, const QString& hint);

}  // namespace controls
