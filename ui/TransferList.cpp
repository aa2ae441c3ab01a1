#include "TransferList.h"

void TransferList::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (onMouseDown) onMouseDown();
}

// The second press of a double click arrives as a double-click event; it is
// a press all the same.
void TransferList::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (onMouseDown) onMouseDown();
}
