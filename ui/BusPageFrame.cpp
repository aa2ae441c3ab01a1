/*
 * Puts a bus page's three group boxes at fixed positions on the page and captions the Transmit and
 * Receive panes inside the transfer group.
 */
#include "BusPageFrame.h"

#include <QGroupBox>

#include "Controls.h"

BusPageFrame MakeBusPageFrame(QWidget* page) {
    BusPageFrame f;
    f.settings = controls::Group(page, QString(), 3, 0, 110, 312);
    f.transfer = controls::Group(page, QString(), 119, 0, 373, 283);
    f.buttons = controls::Group(page, QString(), 119, 279, 373, 34);
    controls::CaptionLabel(f.transfer, QStringLiteral("Transmit"), 67, 52);
    controls::CaptionLabel(f.transfer, QStringLiteral("Receive"), 252, 52);
    return f;
}
