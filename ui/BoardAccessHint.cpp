/*
 * Sets the Board status panel's tool tip from a BoardHint: empty while the board answers, a fixed
 * sentence when it is silent, and HidLib's access explanation when it is not found.
 */
#include "ui/BoardAccessHint.h"

#include <QLabel>
#include <QString>

#include "ui/Unit1.h"
#include "device/BoardAccess.h"
#include "device/HidLib.h"

void ShowBoardAccessHint(TForm1& form, BoardHint state) {
    QLabel* panel = form.StatusPanels.at(Panel::Board);
    QString hint;
    switch (state) {
        case BoardHint::Answers: break;
        case BoardHint::Silent: hint = QStringLiteral("The board is connected but does not answer."); break;
        case BoardHint::NotFound: hint = QString::fromStdString(BoardAccessHint(HidLib)); break;
    }
    // The tool tip is compared before it is set, so the tick-by-tick calls leave an unchanged tip
    // alone.
    if (panel->toolTip() != hint) panel->setToolTip(hint);
}
