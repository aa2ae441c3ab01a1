#include "log/TransferList.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "log/TransmitLines.h"

// The rows' text for the view: each row's whole line as its display text.
class TransmitListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_.Count());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return lines_.Line(index.row());
        return {};
    }

    void Append(const QString& line) {
        const int row = rowCount();
        beginInsertRows({}, row, row);
        lines_.Append(line);
        endInsertRows();
    }

    void Clear() {
        beginResetModel();
        lines_.Clear();
        endResetModel();
    }

    const TransmitLines& Lines() const { return lines_; }

private:
    TransmitLines lines_;
};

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
    return QMouseEvent(event.type(), event.position(), event.scenePosition(), event.globalPosition(), event.button(),
                       event.buttons(), Qt::NoModifier, event.pointingDevice());
}

// A left press selects only when it hits a row.
bool MovesSelection(const QListView& list, const QMouseEvent& event) {
    return event.button() == Qt::LeftButton && list.indexAt(event.position().toPoint()).isValid();
}

}  // namespace

QString ShownRowText(const QString& line) {
    if (line.size() <= kShownRowCharacters) return line;
    return line.left(kShownRowCharacters) + QChar(0x2026);
}

TransferList::TransferList(QWidget* parent) : QListView(parent), lines_(new TransmitListModel(this)) {
    setModel(lines_);
    setItemDelegate(new ShortenedRowDelegate(this));
    // Every row has the same height: the view measures one row, not millions.
    setUniformItemSizes(true);
}

void TransferList::addLine(const QString& line) { lines_->Append(line); }

int TransferList::count() const { return lines_->rowCount(); }

QString TransferList::line(int row) const { return lines_->Lines().Line(row); }

void TransferList::clear() { lines_->Clear(); }

int TransferList::currentRow() const { return currentIndex().row(); }

int TransferList::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TransferList::setCurrentRow(int row) {
    const QModelIndex index = lines_->index(row);
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QRect TransferList::rowRect(int row) const { return visualRect(lines_->index(row)); }

std::size_t TransferList::residentBytes() const { return lines_->Lines().ResidentBytes(); }

// Only a left press on a row moves the selection; a press with another
// button leaves it as it was and is still reported. A press that hits no row
// (below the last one) does nothing at all, whatever is selected.
void TransferList::mousePressEvent(QMouseEvent* event) {
    if (!indexAt(event->position().toPoint()).isValid()) return;
    if (MovesSelection(*this, *event)) {
        QMouseEvent plain = WithoutModifiers(*event);
        QListView::mousePressEvent(&plain);
    }
    if (onMouseDown) onMouseDown();
}

// The release is part of the same selection gesture.
void TransferList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (!MovesSelection(*this, *event)) return;
        QMouseEvent plain = WithoutModifiers(*event);
        QListView::mouseReleaseEvent(&plain);
        return;
    }
    QListView::mouseReleaseEvent(event);
}

// The second press of a double click arrives as a double-click event; it is
// a press all the same.
void TransferList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!indexAt(event->position().toPoint()).isValid()) return;
    if (MovesSelection(*this, *event)) {
        QMouseEvent plain = WithoutModifiers(*event);
        QListView::mouseDoubleClickEvent(&plain);
    }
    if (onMouseDown) onMouseDown();
}
