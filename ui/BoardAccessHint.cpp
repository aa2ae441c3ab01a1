#include "ui/BoardAccessHint.h"

#include <QLabel>
#include <QString>

#include "ui/Unit1.h"
#include "device/BoardAccess.h"
#include "device/HidLib.h"

void ShowBoardAccessHint(TForm1& form) {
    QLabel* panel = form.StatusPanels.at(Panel::Board);
    const QString hint = QString::fromStdString(BoardAccessHint(HidLib));
    if (panel->toolTip() != hint) panel->setToolTip(hint);
}
