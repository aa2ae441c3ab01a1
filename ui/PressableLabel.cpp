/*
 * Passes a label's mouse events on to optional callbacks after QLabel's own handling, skipping any
 * callback that is unset.
 */
#include "PressableLabel.h"

void PressableLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (onMouseDown) onMouseDown();
}

// Qt delivers the second press of a double click as this event, so it also reports a press.
void PressableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    if (onMouseDown) onMouseDown();
}

void PressableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (onMouseUp) onMouseUp();
}

void PressableLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (onMouseLeave) onMouseLeave();
}
