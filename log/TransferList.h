#pragma once
// The transmit list of a bus page. A mouse press (any button, single or
// double) is first handled by the list itself (only a left press on a row
// moves the selection), so the row pressed with the left button is already
// selected, and then reported through onMouseDown. A press below the last
// row hits no line: it leaves the selection as it was and is not reported.
//
// Rows keep the whole line (re-use and Save take it from there) but show at
// most kShownRowCharacters of it, ending in an ellipsis: laying out a line of
// tens of thousands of characters at every repaint would stall the window.

#include <QListWidget>
#include <QString>
#include <functional>

inline constexpr int kShownRowCharacters = 256;

// The text a row shows for `line`.
QString ShownRowText(const QString& line);

// Adds `line` as the list's last row. The row keeps the line as UTF-8 in
// one block of its own (lines sent are mostly ASCII: hex bytes, text) and
// hands it out as text like any row, instead of a UTF-16 copy inside a list
// of role values: a capture of hours holds hundreds of thousands of rows.
void AddTransmitRow(QListWidget& list, const QString& line);

class TransferList : public QListWidget {
public:
    explicit TransferList(QWidget* parent = nullptr);

    std::function<void()> onMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
