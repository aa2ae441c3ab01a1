#pragma once
// What screen readers see of a receive pane: an editable-text object
// (read-only on the USART page) with the text interface a memo offers, its
// text, lines, character count, selection and caret, all read from the
// pane's line store without building the whole text. Installed once, as a
// factory, by the first receive pane made.

#include <QAccessibleWidget>

class ReceiveMemo;

class ReceiveMemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReceiveMemoAccessible(ReceiveMemo* memo);

    // Answers for ReceiveMemo objects, nullptr for any other class.
    static QAccessibleInterface* Factory(const QString& className, QObject* object);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    ReceiveMemo* memo() const;
    // The line at `line` with its line end, as [start, end) offsets.
    QString LineText(qsizetype line, int* startOffset, int* endOffset) const;
};
