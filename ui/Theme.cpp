/*
 * Builds the whole window's style sheet as one string: warm colours for the window, tabs, group
 * boxes, buttons, entry fields, lists, status bar panels and hints. The tab width is the only
 * value filled in. TForm1 applies the sheet once all its pages exist, because it derives that
 * width from the page count. The custom widgets ReceiveMemo and TransferList are styled by their
 * class names, beside the Qt classes.
 */
#include "Theme.h"

// The style sheet's width is the content width, so the frame is taken off. For example, 125 gives
// "width: 115px", and five pages at 100 each give 90.
QString AutumnStyleSheet(int tabWidth) {
    // A tab's border (1 px each side) and padding (4 px each side) come on
    // top of its content width.
    constexpr int TabFrame = 2 * 1 + 2 * 4;
    // The string holds one %1, filled by the arg call at the end. The pane is drawn one pixel
    // higher, so its top border meets the tabs, which have no bottom border.
    return QStringLiteral(R"css(
TForm1, QTabWidget > QWidget { background-color: rgb(240, 226, 200); }
QTabWidget::pane { border: 1px solid rgb(150, 96, 52); background-color: rgb(244, 232, 208); top: -1px; }
QTabBar::tab {
  width: %1px; height: 18px; padding: 1px 4px;
  color: rgb(70, 36, 14);
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(246, 214, 160), stop:1 rgb(222, 168, 98));
  border: 1px solid rgb(150, 96, 52); border-bottom: none;
  border-top-left-radius: 4px; border-top-right-radius: 4px;
}
QTabBar::tab:selected {
  font-weight: bold;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(255, 236, 196), stop:1 rgb(244, 232, 208));
}
QTabBar::tab:hover:!selected {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(252, 226, 180), stop:1 rgb(234, 186, 118));
}
QGroupBox { border: 1px solid rgb(176, 124, 74); border-radius: 3px; margin-top: 0px; background-color: rgb(246, 236, 216); }
QGroupBox QLabel { color: rgb(92, 44, 14); background: transparent; }
QPushButton {
  color: rgb(60, 30, 10);
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(250, 222, 170), stop:1 rgb(220, 156, 84));
  border: 1px solid rgb(140, 84, 40); border-radius: 3px; padding: 0px 2px;
}
QPushButton:hover {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(255, 234, 190), stop:1 rgb(234, 174, 100));
}
QPushButton:pressed {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(210, 140, 70), stop:1 rgb(240, 196, 130));
}
QPushButton:disabled { color: rgb(160, 140, 120); background: rgb(232, 220, 200); border-color: rgb(196, 170, 140); }
QLineEdit, QComboBox, ReceiveMemo, TransferList {
  background-color: rgb(228, 238, 241); color: black;
  border: 1px solid rgb(160, 120, 80); selection-background-color: rgb(206, 120, 44);
}
QComboBox { padding: 0px 2px; }
QComboBox QAbstractItemView { background-color: rgb(228, 238, 241); color: black; }
TransferList::item { height: 16px; padding: 0px; }
TransferList::item:selected { background-color: rgb(206, 120, 44); color: white; }
QStatusBar { background-color: rgb(214, 176, 124); }
QStatusBar::item { border: none; }
QStatusBar QLabel { color: rgb(56, 28, 8); border: 1px solid rgb(150, 96, 52); padding: 0px 1px; }
QToolTip {
  background-color: rgb(208, 210, 152); color: black;
  border-top: 1px solid white; border-left: 1px solid white;
  border-bottom: 1px solid rgb(128, 128, 0); border-right: 1px solid rgb(128, 128, 0);
  padding: 5px 13px; font-family: "Segoe UI"; font-size: 12px; max-width: 240px;
}
)css")
        .arg(tabWidth - TabFrame);
}
