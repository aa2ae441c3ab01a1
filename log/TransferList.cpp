#include "log/TransferList.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

class ShortenedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = ShownRowText(option->text);
    }
};

// A left press selects the row under the pointer and nothing else: with
// Ctrl or Shift a one-row list would otherwise deselect the chosen line.
QMouseEvent WithoutModifiers(const QMouseEvent& event) {
    return QMouseEvent(event.type(), event.position(), event.scenePosition(), event.globalPosition(),
                       event.button(), event.buttons(), Qt::NoModifier, event.pointingDevice());
}

// A left press selects only when it hits a row.
bool MovesSelection(const QListWidget& list, const QMouseEvent& event) {
    return event.button() == Qt::LeftButton && list.indexAt(event.position().toPoint()).isValid();
}

}  // namespace

QString ShownRowText(const QString& line) {
    if (line.size() <= kShownRowCharacters) return line;
    return line.left(kShownRowCharacters) + QChar(0x2026);
}

TransferList::TransferList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ShortenedRowDelegate(this));
}

// Only a left press on a row moves the selection; a press with another
// button leaves it as it was and is still reported. A press that hits no row
// (below the last one) does nothing at all, whatever is selected.
void TransferList::mousePressEvent(QMouseEvent* event) {
    if (!indexAt(event->position().toPoint()).isValid()) return;
    if (MovesSelection(*this, *event)) {
        QMouseEvent plain = WithoutModifiers(*event);
        QListWidget::mousePressEvent(&plain);
    }
    if (onMouseDown) onMouseDown();
}

// The release is part of the same selection gesture.
void TransferList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (!MovesSelection(*this, *event)) return;
        QMouseEvent plain = WithoutModifiers(*event);
        QListWidget::mouseReleaseEvent(&plain);
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

// The second press of a double click arrives as a double-click event; it is
// a press all the same.
void TransferList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!indexAt(event->position().toPoint()).isValid()) return;
    if (MovesSelection(*this, *event)) {
        QMouseEvent plain = WithoutModifiers(*event);
        QListWidget::mouseDoubleClickEvent(&plain);
    }
    if (onMouseDown) onMouseDown();
}
