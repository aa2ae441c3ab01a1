#include "TransferList.h"

#include <QMouseEvent>

// Only the left button moves the selection; a press with another button
// leaves it as it was and is still reported.
void TransferList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) QListWidget::mousePressEvent(event);
    if (onMouseDown) onMouseDown();
}

// The second press of a double click arrives as a double-click event; it is
// a press all the same.
void TransferList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) QListWidget::mouseDoubleClickEvent(event);
    if (onMouseDown) onMouseDown();
}
