#include "TransferList.h"

#include <QMouseEvent>

namespace {

// A left press selects the row under the pointer and nothing else: with
// Ctrl or Shift a one-row list would otherwise deselect the chosen line.
QMouseEvent WithoutModifiers(const QMouseEvent& event) {
    return QMouseEvent(event.type(), event.position(), event.scenePosition(), event.globalPosition(),
                       event.button(), event.buttons(), Qt::NoModifier, event.pointingDevice());
}

}  // namespace

// Only the left button moves the selection; a press with another button
// leaves it as it was and is still reported.
void TransferList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QMouseEvent plain = WithoutModifiers(*event);
        QListWidget::mousePressEvent(&plain);
    }
    if (onMouseDown) onMouseDown();
}

// The release is part of the same selection gesture.
void TransferList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QMouseEvent plain = WithoutModifiers(*event);
        QListWidget::mouseReleaseEvent(&plain);
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

// The second press of a double click arrives as a double-click event; it is
// a press all the same.
void TransferList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QMouseEvent plain = WithoutModifiers(*event);
        QListWidget::mouseDoubleClickEvent(&plain);
    }
    if (onMouseDown) onMouseDown();
}
