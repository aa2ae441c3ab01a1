#include "log/TransferList.h"

#include <QByteArray>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QVariant>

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

// A row whose text is kept as UTF-8 by the row itself.
class TransmitRow : public QListWidgetItem {
public:
    explicit TransmitRow(const QString& line) : QListWidgetItem(nullptr, UserType) { Keep(line); }

    QVariant data(int role) const override {
        if (role == Qt::DisplayRole || role == Qt::EditRole) return QString::fromUtf8(utf8_);
        return QListWidgetItem::data(role);
    }

    void setData(int role, const QVariant& value) override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return QListWidgetItem::setData(role, value);
        Keep(value.toString());
        // The base keeps an empty value for the role and tells the list
        // that the row changed.
        QListWidgetItem::setData(role, QVariant());
    }

    QListWidgetItem* clone() const override { return new TransmitRow(text()); }

private:
    // The conversion reserves three bytes per character; the row keeps
    // only what the line needs.
    void Keep(const QString& line) {
        utf8_ = line.toUtf8();
        utf8_.squeeze();
    }

    QByteArray utf8_;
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

void AddTransmitRow(QListWidget& list, const QString& line) {
    // UTF-8 cannot hold a lone surrogate; such a line keeps a standard row.
    if (QStringView(line).isValidUtf16()) {
        list.addItem(new TransmitRow(line));
    } else {
        list.addItem(line);
    }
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
