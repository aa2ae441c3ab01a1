#pragma once
// The transmit list of a bus page: one row per line sent, the lines kept in
// one compact store (TransmitLines) shown through a list model, so a list of
// millions of rows costs little more than the lines' own bytes.
//
// Every row has the same height, so where a row is drawn is worked out from
// its number: the view keeps nothing per row, and a new row costs the same
// whether the list holds ten rows or ten million (a general list view lays
// every row out again after each insert). It scrolls by whole rows, as a
// list does; horizontally by pixels, as wide as the widest row shown.
//
// A mouse press (any button, single or double) is first handled by the list
// itself (only a left press on a row moves the selection), so the row
// pressed with the left button is already selected, and then reported
// through onMouseDown. A press below the last row hits no line: it leaves
// the selection as it was and is not reported.
//
// Rows keep the whole line (re-use and Save take it from there) but show at
// most kShownRowCharacters of it, ending in an ellipsis: laying out a line of
// tens of thousands of characters at every repaint would stall the window.

#include <QAbstractItemView>
#include <QString>
#include <functional>

inline constexpr int kShownRowCharacters = 256;

// The text a row shows for `line`.
QString ShownRowText(const QString& line);

class TransmitListModel;

class TransferList : public QAbstractItemView {
    Q_OBJECT

public:
    explicit TransferList(QWidget* parent = nullptr);

    // Adds `line` as the last row.
    void addLine(const QString& line);
    int count() const;
    // The whole line of row `row` (0 .. count() - 1).
    QString line(int row) const;
    // Removes every row; the selection goes with them.
    void clear();
    // The row of the current index (where the keyboard is), or -1.
    int currentRow() const;
    // The selected row, or -1 when none is.
    int selectedRow() const;
    // Selects row `row` alone and makes it current; -1 clears the selection.
    void setCurrentRow(int row);
    // Where row `row` is drawn, in the viewport's coordinates.
    QRect rowRect(int row) const;
    // Bytes the lines take (capacity included).
    std::size_t residentBytes() const;

    std::function<void()> onMouseDown;

    // The item view's geometry: rows of one height, one under the other.
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void reset() override;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The height of every row (measured on the first row, again when the
    // font or style changes); 0 while there is no row to measure.
    int RowHeight() const;
    // The first row at the top of the viewport.
    int TopRow() const;
    // Rows the viewport shows whole (at least one).
    int WholeRowsShown() const;
    // How wide row `row` is drawn: the widest row shown, or the viewport.
    int RowWidth() const;
    // Measures a new row's shown width into widestRow_.
    void MeasureWidth(const QString& line);

    TransmitListModel* lines_;
    mutable int rowHeight_ = 0;
    // What a row adds to its text's width (the delegate's margins), measured
    // with the row height; -1 until then.
    mutable int rowMargin_ = -1;
    int widestRow_ = 0;
};
