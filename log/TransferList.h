#pragma once
// The transmit list of a bus page: one row per line sent, the lines kept in
// one compact store (TransmitLines) shown through a list model, so a list of
// millions of rows costs little more than the lines' own bytes.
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

#include <QListView>
#include <QString>
#include <functional>

inline constexpr int kShownRowCharacters = 256;

// The text a row shows for `line`.
QString ShownRowText(const QString& line);

class TransmitListModel;

class TransferList : public QListView {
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

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TransmitListModel* lines_;
};
