/*
 * Shows sent lines as a list view whose rows all share one height, so where each row sits is
 * worked out from its number and the vertical scroll bar value, which counts rows.
 * TransmitListModel wraps a TransmitLines store and reports each append as a one-row insert. A
 * delegate swaps each row's text for its shortened form. Row height and delegate margin are
 * measured on the first row and kept until a reset or a font or style change, while the widest
 * shown row grows with each addLine. Left presses on a row reach the base view without modifiers,
 * and presses on a row are then reported through onMouseDown.
 */
#include "log/TransferList.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "log/TransmitLines.h"

// The rows' text for the view: each row's whole line as its display text.
class TransmitListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: rows exist only under the root index.
        return parent.isValid() ? 0 : static_cast<int>(lines_.Count());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // Guards against indexes made before a Clear that are now past the end.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return lines_.Line(index.row());
        return {};
    }

    void Append(const QString& line) {
        // The new row's number is the old count: with 3 lines the new row is 3. The begin and end
        // calls around the store's append keep the view's indexes and selection in step.
        const int row = rowCount();
        beginInsertRows({}, row, row);
        lines_.Append(line);
        endInsertRows();
    }

    void Clear() {
        // The model reset reaches TransferList::reset, which drops the cached row measurements.
        beginResetModel();
        lines_.Clear();
        endResetModel();
    }

    const TransmitLines& Lines() const { return lines_; }

private:
    // Owns the lines; the view reads them only through this model.
    TransmitLines lines_;
};

namespace {

// Replaces a row's text with ShownRowText after the base class fills the option, so both painting
// and the size hint use the shortened text.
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
    // Only the modifiers are dropped; position, button and buttons stay as pressed.
    return QMouseEvent(event.type(), event.position(), event.scenePosition(), event.globalPosition(), event.button(),
                       event.buttons(), Qt::NoModifier, event.pointingDevice());
}

// A left press selects only when it hits a row.
bool MovesSelection(const QAbstractItemView& list, const QMouseEvent& event) {
    // Rows are tested by position, so a press below the last row never counts.
    return event.button() == Qt::LeftButton && list.indexAt(event.position().toPoint()).isValid();
}

}  // namespace

QString ShownRowText(const QString& line) {
    // A 300-character line shows its first 256 characters plus an ellipsis, 257 in all. A line of
    // exactly 256 characters is returned unchanged.
    if (line.size() <= kShownRowCharacters) return line;
    return line.left(kShownRowCharacters) + QChar(0x2026);
}

// The model is a child of the view, so it is deleted with it.
TransferList::TransferList(QWidget* parent) : QAbstractItemView(parent), lines_(new TransmitListModel(this)) {
    setModel(lines_);
    setItemDelegate(new ShortenedRowDelegate(this));
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollMode(ScrollPerPixel);
    // Per-item vertical scrolling makes the scroll bar value a row number, which TopRow relies on.
    setVerticalScrollMode(ScrollPerItem);
}

void TransferList::addLine(const QString& line) {
    // Measured before the append, so the width is already known when updateGeometries sizes the
    // horizontal range.
    MeasureWidth(line);
    lines_->Append(line);
    // Grows the vertical range by one row and the horizontal range if this row is the widest.
    updateGeometries();
    // Only a new row inside the viewport needs painting.
    const QRect drawn = rowRect(count() - 1);
    if (drawn.intersects(viewport()->rect())) viewport()->update(drawn);
}

int TransferList::count() const { return lines_->rowCount(); }

QString TransferList::line(int row) const { return lines_->Lines().Line(row); }

void TransferList::clear() { lines_->Clear(); }

int TransferList::currentRow() const { return currentIndex().row(); }

int TransferList::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    // With single selection there is at most one selected row.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TransferList::setCurrentRow(int row) {
    const QModelIndex index = lines_->index(row);
    // Row -1, or any row past the end (row 7 of 5), gives an invalid index and only clears the
    // selection.
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QRect TransferList::rowRect(int row) const { return visualRect(lines_->index(row)); }

std::size_t TransferList::residentBytes() const { return lines_->Lines().ResidentBytes(); }

// --- Geometry

int TransferList::RowHeight() const {
    // Measured once from row 0 and cached in the mutable fields. With no rows it stays 0, which
    // every caller checks before dividing.
    if (rowHeight_ > 0 || count() == 0) return rowHeight_;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = lines_->index(0);
    const QSize hint = itemDelegateForIndex(first)->sizeHint(option, first);
    rowHeight_ = std::max(1, hint.height());
    // The margin is the delegate's width hint minus the text's own width: a hint of 270 for 250
    // pixels of text gives 20.
    rowMargin_ = std::max(0, hint.width() - fontMetrics().horizontalAdvance(ShownRowText(line(0))));
    return rowHeight_;
}

int TransferList::TopRow() const { return verticalScrollBar()->value(); }

int TransferList::WholeRowsShown() const {
    const int height = RowHeight();
    // A 100-pixel viewport with 18-pixel rows shows 5 whole rows. A viewport shorter than one row
    // still counts as 1, so paging always moves.
    return height > 0 ? std::max(1, viewport()->height() / height) : 1;
}

int TransferList::RowWidth() const {
    // Called for its side effect: it measures rowMargin_ if that is still -1.
    RowHeight();
    // Every row is drawn equally wide, for example widest text 400 plus margin 20 gives 420 in a
    // 300-pixel viewport.
    return std::max(viewport()->width(), widestRow_ + std::max(0, rowMargin_));
}

void TransferList::MeasureWidth(const QString& line) {
    widestRow_ = std::max(widestRow_, fontMetrics().horizontalAdvance(ShownRowText(line)));
}

QRect TransferList::visualRect(const QModelIndex& index) const {
    // Indexes from any other model get an empty rectangle.
    if (!index.isValid() || index.model() != lines_) return {};
    const int height = RowHeight();
    // Row 12 with top row 10 and height 18 is drawn at y 36. Rows above the top get a negative y.
    return {-horizontalOffset(), (index.row() - TopRow()) * height, RowWidth(), height};
}

QModelIndex TransferList::indexAt(const QPoint& point) const {
    const int height = RowHeight();
    // Points left of, right of or above the viewport hit no row.
    if (height == 0 || point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width()) return {};
    // A y of 40 with 18-pixel rows is top row + 2. A point below the last row gives an invalid
    // index.
    const qint64 row = TopRow() + static_cast<qint64>(point.y() / height);
    return row < count() ? lines_->index(static_cast<int>(row)) : QModelIndex();
}

void TransferList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != lines_) return;
    const int row = index.row();
    const int shown = WholeRowsShown();
    const int top = TopRow();
    int newTop = top;
    switch (hint) {
        case PositionAtTop: newTop = row; break;
        // Row 20 with 5 rows shown puts row 16 at the top, so row 20 is the last whole row.
        case PositionAtBottom: newTop = row - shown + 1; break;
        case PositionAtCenter: newTop = row - shown / 2; break;
        case EnsureVisible:
            if (row < top) {
                newTop = row;
            } else if (row >= top + shown) {
                // Scrolls just far enough that the row becomes the last whole row shown.
                newTop = row - shown + 1;
            }
            break;
    }
    // The scroll bar clamps the value to its range, so a negative top or one past rows - shown is
    // pulled back in.
    verticalScrollBar()->setValue(newTop);
}

QModelIndex TransferList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = count();
    if (rows == 0) return {};
    const QModelIndex current = currentIndex();
    // With no current row, End goes to the last row and every other action to the first.
    if (!current.isValid()) return lines_->index(action == MoveEnd ? rows - 1 : 0);
    int row = current.row();
    switch (action) {
        case MoveUp:
        case MovePrevious: --row; break;
        case MoveDown:
        case MoveNext: ++row; break;
        case MovePageUp: row -= WholeRowsShown(); break;
        case MovePageDown: row += WholeRowsShown(); break;
        case MoveHome: row = 0; break;
        case MoveEnd: row = rows - 1; break;
        case MoveLeft:
        // Rows have no columns, so left and right keep the row.
        case MoveRight: break;
    }
    // Row 8 of 10 paged down by 5 gives 13, clamped to row 9. Paging up past the top lands on 0.
    return lines_->index(std::clamp(row, 0, rows - 1));
}

int TransferList::horizontalOffset() const { return horizontalScrollBar()->value(); }

// The pixel offset is the top row times the row height.
int TransferList::verticalOffset() const { return TopRow() * RowHeight(); }

bool TransferList::isIndexHidden(const QModelIndex&) const { return false; }

void TransferList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const int height = RowHeight();
    const int rows = count();
    if (height == 0 || rows == 0) return;
    const QRect area = rect.normalized();
    // Rows are found from the rectangle's y coordinates and clamped, so a drag below the last row
    // ends on the last row.
    const int first = std::clamp(TopRow() + area.top() / height, 0, rows - 1);
    const int last = std::clamp(TopRow() + area.bottom() / height, 0, rows - 1);
    selectionModel()->select(QItemSelection(lines_->index(first), lines_->index(last)), command);
}

QRegion TransferList::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int height = RowHeight();
    if (height == 0) return region;
    // The rows in view, the last one drawn only in part included.
    const int top = TopRow();
    // The bottom row may be drawn only in part.
    const int bottom = top + viewport()->height() / height;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != lines_) continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first > last) continue;
        // First and last are contiguous rows, so the union of their rectangles covers every row
        // between them.
        region += visualRect(lines_->index(first)).united(visualRect(lines_->index(last)));
    }
    return region;
}

void TransferList::updateGeometries() {
    const int rows = count();
    const int shown = WholeRowsShown();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(shown);
    // 100 rows with 5 shown give the range 0..95, where value 95 shows rows 95 to 99.
    vertical->setRange(0, std::max(0, rows - shown));

    QScrollBar* horizontal = horizontalScrollBar();
    // With no rows the width is 0, so the horizontal range is empty.
    const int width = rows > 0 ? RowWidth() : 0;
    // One horizontal step is about two average characters, at least one pixel.
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    QAbstractItemView::updateGeometries();
}

// Vertical steps are rows; the viewport moves by their height.
void TransferList::scrollContentsBy(int dx, int dy) { QAbstractItemView::scrollContentsBy(dx, dy * RowHeight()); }

void TransferList::reset() {
    QAbstractItemView::reset();
    // Called after a model reset, such as clear(): all measurements are redone from the next rows
    // added.
    widestRow_ = 0;
    rowHeight_ = 0;
    rowMargin_ = -1;
    updateGeometries();
    viewport()->update();
}

void TransferList::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    // Other changes leave the measurements valid.
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange) return;
    // Sizes are measured again in the new font or style (rare, and the only
    // time the rows are gone through).
    rowHeight_ = 0;
    rowMargin_ = -1;
    widestRow_ = 0;
    // Goes through every row, since the widest row depends on the font.
    for (int row = 0; row < count(); ++row) MeasureWidth(line(row));
    updateGeometries();
}

// --- Drawing

void TransferList::paintEvent(QPaintEvent* event) {
    const int height = RowHeight();
    // A height of 0 means there are no rows to draw.
    if (height == 0) return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool focused = hasFocus();
    const bool active = isActiveWindow();
    const QModelIndex current = currentIndex();
    const QRect area = event->rect();
    // Only rows inside the exposed rectangle are drawn: a top of 40 with 18-pixel rows starts at
    // the top row + 2, and the last row is capped at count() - 1.
    const int first = TopRow() + std::max(0, area.top()) / height;
    const int last = std::min(count() - 1, TopRow() + std::max(0, area.bottom()) / height);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = lines_->index(row);
        option.rect = visualRect(index);
        // The option is reused for each row, so its state is rebuilt from Enabled each time.
        option.state = QStyle::State_Enabled;
        if (!isEnabled()) option.state &= ~QStyle::State_Enabled;
        if (active) option.state |= QStyle::State_Active;
        if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        if (focused && index == current) option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

// --- The mouse

// Only a left press on a row moves the selection; a press with another
// button leaves it as it was and is still reported. A press that hits no row
// (below the last one) does nothing at all, whatever is selected.
void TransferList::mousePressEvent(QMouseEvent* event) {
    // A press below the last row returns before both the base handler and the callback.
    if (!indexAt(event->position().toPoint()).isValid()) return;
    if (MovesSelection(*this, *event)) {
        QMouseEvent plain = WithoutModifiers(*event);
        // The base view sees a plain press, so it selects this row alone.
        QAbstractItemView::mousePressEvent(&plain);
    }
    // Reported after the base handler, so a left-pressed row is already selected.
    if (onMouseDown) onMouseDown();
}

// The release is part of the same selection gesture.
void TransferList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left release off any row is not passed on.
        if (!MovesSelection(*this, *event)) return;
        QMouseEvent plain = WithoutModifiers(*event);
        QAbstractItemView::mouseReleaseEvent(&plain);
        return;
    }
    // Releases of other buttons reach the base view unchanged.
    QAbstractItemView::mouseReleaseEvent(event);
}

// The second press of a double click arrives as a double-click event; it is
// a press all the same.
void TransferList::mouseDoubleClickEvent(QMouseEvent* event) {
    // Same rules as a single press: no row, no handling and no report.
    if (!indexAt(event->position().toPoint()).isValid()) return;
    if (MovesSelection(*this, *event)) {
        QMouseEvent plain = WithoutModifiers(*event);
        QAbstractItemView::mouseDoubleClickEvent(&plain);
    }
    if (onMouseDown) onMouseDown();
}
