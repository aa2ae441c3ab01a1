/*
 * Exposes a ReceiveMemo to assistive technology as editable text, reading the widget's text,
 * caret, selection and geometry directly through friend access. Caret and selection changes are
 * routed through ReceiveMemo::setCursorPosition, so the widget scrolls and sends its own events.
 * Line and paragraph queries are answered from the LineStore. Word and sentence lookups run the
 * generic QAccessibleTextInterface finder on a copy of a single line, so the work per call grows
 * with one line's length, not the whole capture. ReceiveMemo's constructor installs the factory.
 */
#include "log/ReceiveMemoAccessible.h"

#include <QScrollBar>

#include <algorithm>

#include "log/ReceiveMemo.h"

ReceiveMemoAccessible::ReceiveMemoAccessible(ReceiveMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

QAccessibleInterface* ReceiveMemoAccessible::Factory(const QString& className, QObject* object) {
    // Matches by class name and returns nullptr for any other object.
    if (className == QLatin1String("ReceiveMemo") && object && object->isWidgetType()) {
        return new ReceiveMemoAccessible(static_cast<ReceiveMemo*>(object));
    }
    return nullptr;
}

ReceiveMemo* ReceiveMemoAccessible::memo() const { return static_cast<ReceiveMemo*>(widget()); }

QAccessible::State ReceiveMemoAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    // readOnly and editable are always opposites, matching the pair that setReadOnly marks as
    // changed.
    s.readOnly = memo()->isReadOnly();
    s.editable = !memo()->isReadOnly();
    return s;
}

QString ReceiveMemoAccessible::text(QAccessible::Text t) const {
    // The value is the text itself (shared, not copied).
    if (t == QAccessible::Value) return memo()->text();
    return QAccessibleWidget::text(t);
}

void* ReceiveMemoAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Text queries are answered by this object's QAccessibleTextInterface methods.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void ReceiveMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const ReceiveMemo* m = memo();
    // Only index 0 exists, and an empty selection reports 0..0.
    if (selectionIndex != 0 || m->cursor_ == m->anchor_) return;
    *startOffset = static_cast<int>(std::min(m->cursor_, m->anchor_));
    *endOffset = static_cast<int>(std::max(m->cursor_, m->anchor_));
}

int ReceiveMemoAccessible::selectionCount() const { return memo()->cursor_ != memo()->anchor_ ? 1 : 0; }

// Replaces the single selection rather than adding a second one.
void ReceiveMemoAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void ReceiveMemoAccessible::removeSelection(int selectionIndex) {
    // Collapses the selection by moving the anchor onto the caret.
    if (selectionIndex == 0) memo()->setCursorPosition(memo()->cursor_);
}

void ReceiveMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    // The first call moves the caret and the anchor to the start, the second moves only the caret,
    // so the selection runs backwards when the start exceeds the end.
    memo()->setCursorPosition(startOffset);
    memo()->setCursorPosition(endOffset, true);
}

int ReceiveMemoAccessible::cursorPosition() const { return static_cast<int>(memo()->cursor_); }

void ReceiveMemoAccessible::setCursorPosition(int position) { memo()->setCursorPosition(position); }

QString ReceiveMemoAccessible::text(int startOffset, int endOffset) const {
    const QString& all = memo()->text();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, all.size());
    // A negative end means the text's end; both offsets are clamped to the text, and to never
    // falls below from.
    const qsizetype to = std::clamp<qsizetype>(endOffset < 0 ? all.size() : endOffset, from, all.size());
    return all.mid(from, to - from);
}

int ReceiveMemoAccessible::characterCount() const { return static_cast<int>(memo()->store().Size()); }

QString ReceiveMemoAccessible::LineText(qsizetype line, int* startOffset, int* endOffset) const {
    const LineStore& store = memo()->store();
    const qsizetype start = store.LineStart(line);
    // A closed line's '\n' belongs to it, as a screen reader counts lines.
    const qsizetype end = std::min(store.LineEnd(line) + 1, store.Size());
    *startOffset = static_cast<int>(start);
    *endOffset = static_cast<int>(end);
    return store.Text().mid(start, end - start);
}

// Lines (and paragraphs, which are lines here) are read from the line store;
// the other boundaries are found within the line that holds the offset, so no
// call looks at more than one line of a long capture.
QString ReceiveMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const {
    *startOffset = *endOffset = -1;
    const LineStore& store = memo()->store();
    // -2 is read as the caret's position.
    if (offset == -2) offset = cursorPosition();
    // Offsets outside 0..Size() give an empty result with both offsets left at -1.
    if (offset < 0 || offset > store.Size()) return {};
    if (boundaryType == QAccessible::NoBoundary) {
        *startOffset = 0;
        *endOffset = characterCount();
        return memo()->text();
    }
    const qsizetype line = store.LineOf(offset);
    int lineStart = 0, lineEnd = 0;
    const QString lineText = LineText(line, &lineStart, &lineEnd);
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        *startOffset = lineStart;
        *endOffset = lineEnd;
        return lineText;
    }
    if (boundaryType == QAccessible::CharBoundary) {
        // There is no character at the text's end. A high surrogate followed by a low one counts
        // as one character of two units.
        if (offset >= store.Size()) return {};
        const int length = offset + 1 < store.Size() && QChar::isHighSurrogate(store.Text()[offset].unicode()) &&
                                   QChar::isLowSurrogate(store.Text()[offset + 1].unicode())
                               ? 2
                               : 1;
        *startOffset = offset;
        *endOffset = offset + length;
        return store.Text().mid(offset, length);
    }
    // Words and sentences: the generic finder, on this line's text only.
    struct OneLine : QAccessibleTextInterface {
        QString s;
        void selection(int, int* a, int* b) const override { *a = *b = 0; }
        int selectionCount() const override { return 0; }
        void addSelection(int, int) override {}
        void removeSelection(int) override {}
        void setSelection(int, int, int) override {}
        int cursorPosition() const override { return 0; }
        void setCursorPosition(int) override {}
        QString text(int a, int b) const override { return s.mid(a, b - a); }
        int characterCount() const override { return static_cast<int>(s.size()); }
        QRect characterRect(int) const override { return {}; }
        int offsetAtPoint(const QPoint&) const override { return -1; }
        void scrollToSubstring(int, int) override {}
        QString attributes(int, int* a, int* b) const override {
            *a = *b = 0;
            return {};
        }
    } one;
    one.s = lineText;
    // The offset is made relative to the line and the results are shifted back, while -1 results
    // stay -1.
    const QString found = one.textAtOffset(offset - lineStart, boundaryType, startOffset, endOffset);
    if (*startOffset >= 0) *startOffset += lineStart;
    if (*endOffset >= 0) *endOffset += lineStart;
    return found;
}

QString ReceiveMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    if (offset == -2) offset = cursorPosition();
    int start = 0, end = 0;
    // Finds the unit holding the offset, then the one holding the character just before its start;
    // there is none when it starts at 0.
    textAtOffset(offset, boundaryType, &start, &end);
    if (start <= 0) return {};
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString ReceiveMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                               int* endOffset) const {
    *startOffset = *endOffset = -1;
    if (offset == -2) offset = cursorPosition();
    int start = 0, end = 0;
    textAtOffset(offset, boundaryType, &start, &end);
    // There is no next unit when the current one reaches the text's end or does not pass the
    // offset.
    if (end < 0 || end >= characterCount() || end <= offset) return {};
    return textAtOffset(end, boundaryType, startOffset, endOffset);
}

QRect ReceiveMemoAccessible::characterRect(int offset) const {
    const ReceiveMemo* m = memo();
    const LineStore& store = m->store();
    if (offset < 0 || offset > store.Size()) return {};
    const qsizetype line = store.LineOf(offset);
    const qsizetype column = offset - store.LineStart(line);
    const int x = m->TextX(line, column) - m->horizontalScrollBar()->value();
    // Past the line's last character, the rectangle is one average character wide.
    const int nextX = column < store.Line(line).size() ? m->TextX(line, column + 1) - m->horizontalScrollBar()->value()
                                                       : x + m->fontMetrics().averageCharWidth();
    // y counts rows from the top visible line, so lines scrolled above give a negative y.
    const int y = ReceiveMemo::kTextMargin + static_cast<int>(line - m->verticalScrollBar()->value()) * m->LineHeight();
    const QRect local(x, y, std::max(1, nextX - x), m->LineHeight());
    // Maps viewport coordinates to screen coordinates.
    return QRect(m->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int ReceiveMemoAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = memo()->viewport()->mapFromGlobal(point);
    // Points outside the viewport give -1.
    if (!memo()->viewport()->rect().contains(local)) return -1;
    return static_cast<int>(memo()->PositionAt(local));
}

void ReceiveMemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // Brings the start's line on screen; the caret and selection stay.
    (void)endIndex;
    ReceiveMemo* m = memo();
    if (startIndex < 0 || startIndex > m->store().Size()) return;
    const qsizetype line = m->store().LineOf(startIndex);
    QScrollBar* v = m->verticalScrollBar();
    // Scrolls only when the line is off screen, and then puts it at the top.
    if (line < v->value() || line >= v->value() + m->VisibleLines()) v->setValue(static_cast<int>(line));
}

QString ReceiveMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font and colour throughout: no runs to report.
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    return {};
}
