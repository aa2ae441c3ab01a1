#pragma once
// A bus page's receive pane: a multi-line text field over a LineStore that
// lays out only the lines on screen, so a pane of a million values stays
// small and quick. It scrolls, selects (mouse, Shift with the keys, Select
// All) and copies; unless read-only it also takes typing, Enter, Backspace,
// Delete, cut and paste. Lines the program appends scroll the pane down when
// it showed its last line. Screen readers read it as a memo
// (ReceiveMemoAccessible).

#include <QAbstractScrollArea>
#include <QString>
#include <string>

#include "log/LineStore.h"

class ReceiveMemo : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ReceiveMemo(QWidget* parent = nullptr);

    // Pixels between the viewport's edge and the text.
    static constexpr int kTextMargin = 3;

    // Adds `line` as the pane's new last line (closed with a line end).
    void appendPlainText(const QString& line);
    // Replaces the whole text, as if typed ('\n' separates lines; text after
    // the last '\n' is an open line).
    void setPlainText(const QString& text);
    void clear();
    // The lines as shown, separated by '\n': the line end of a closed last
    // line is left out, as the empty line after it shows nothing.
    QString toPlainText() const;
    // The whole text, every line end included.
    const QString& text() const { return store_.Text(); }
    qsizetype lineCount() const { return store_.LineCount(); }
    // The text as the log holds it (CR LF line ends, an open last line as is).
    std::u16string logText() const { return store_.LogText(); }
    const LineStore& store() const { return store_; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    QString selectedText() const;
    void selectAll();
    void copy() const;
    void cut();
    void paste();
    // Cursor and selection anchor as positions in text().
    qsizetype cursorPosition() const { return cursor_; }
    void setCursorPosition(qsizetype pos, bool keepAnchor = false);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Reads the text, caret and geometry for screen readers.
    friend class ReceiveMemoAccessible;

    // Tells screen readers where the caret (and selection) is now.
    void NotifyCaretMoved();

    int LineHeight() const;
    int VisibleLines() const;
    int TextX(qsizetype line, qsizetype column) const;
    qsizetype PositionAt(const QPoint& point) const;
    void InsertText(const QString& text);
    void RemoveSelection();
    void NoteWidth(QStringView line);
    void UpdateScrollBars();
    void EnsureCursorVisible();
    bool HasSelection() const { return cursor_ != anchor_; }

    LineStore store_;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    int widest_ = 0;  // pixels of the widest line seen since the last clear
    bool readOnly_ = false;
};
