/*
 * Draws a scrolling text pane that lays out, paints and hit-tests only the rows in view, each as a
 * single unwrapped QTextLayout built on demand. The text lives in a LineStore, and cursor_ and
 * anchor_ are offsets into it whose ordered pair is the selection. Typing, Enter, Backspace,
 * Delete, cut and paste all go through InsertText, which replaces the selection, remeasures the
 * touched lines into widest_, resets the scroll ranges and scrolls the caret into view. The
 * vertical scroll bar counts lines and the horizontal one pixels. Accessibility events are built
 * only while QAccessible reports itself active.
 */
#include "log/ReceiveMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

#include "log/ReceiveMemoAccessible.h"

namespace {

// Used as both the left and the top inset of every row.
constexpr int kMargin = ReceiveMemo::kTextMargin;

// One line laid out on a single row, at the origin.
void LayOut(QTextLayout& layout) {
    // NoWrap and a single created line keep each stored line on one row. The column count is at
    // least 1, so an empty line still gets a row for cursorToX and drawCursor.
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    if (row.isValid()) {
        row.setNumColumns(std::max(1, static_cast<int>(layout.text().size())));
        row.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

// Word selection stops at any character that is not a letter, a digit or an underscore.
bool IsWordCharacter(QChar ch) { return ch.isLetterOrNumber() || ch == u'_'; }

}  // namespace

ReceiveMemo::ReceiveMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    // A function-local static makes the factory install run once, when the first pane is built.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&ReceiveMemoAccessible::Factory);
        return true;
    }();
    (void)accessibleInstalled;
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Sets the ranges for the single empty line of a new store.
    UpdateScrollBars();
}

void ReceiveMemo::appendPlainText(const QString& line) {
    QScrollBar* bar = verticalScrollBar();
    // Checked before appending, so that only a pane already at its end follows the new line.
    const bool atBottom = bar->value() >= bar->maximum();
    // The old size is where the inserted text starts; if Append first closed an open line, that
    // '\n' is part of the inserted text.
    const qsizetype before = store_.Size();
    store_.Append(line);
    if (QAccessible::isActive()) {
        // Only what was added: a pane may take a thousand lines a second.
        QAccessibleTextInsertEvent event(this, static_cast<int>(before), store_.Text().mid(before));
        QAccessible::updateAccessibility(&event);
    }
    NoteWidth(line);
    UpdateScrollBars();
    // Runs after UpdateScrollBars, so the maximum already counts the new line.
    if (atBottom) bar->setValue(bar->maximum());
    viewport()->update();
}

QString ReceiveMemo::toPlainText() const {
    const QString& text = store_.Text();
    // Example: "a\nb\n" reads as "a\nb", while an open last line, as in "a\nb", comes back
    // unchanged.
    return text.endsWith(u'\n') ? text.chopped(1) : text;
}

void ReceiveMemo::setPlainText(const QString& text) {
    const QString before = store_.Text();  // shared, not copied
    store_.SetText(text);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, before, store_.Text());
        QAccessible::updateAccessibility(&event);
    }
    // Every line is remeasured, since the old widest line may be gone.
    widest_ = 0;
    for (qsizetype i = 0; i < store_.LineCount(); ++i) NoteWidth(store_.Line(i));
    // The old offsets may lie past the end of the new text.
    cursor_ = anchor_ = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ReceiveMemo::clear() {
    const QString before = store_.Text();
    store_.Clear();
    // No remove event is sent for a pane that was already empty.
    if (QAccessible::isActive() && !before.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, 0, before);
        QAccessible::updateAccessibility(&event);
    }
    widest_ = 0;
    cursor_ = anchor_ = 0;
    UpdateScrollBars();
    viewport()->update();
}

void ReceiveMemo::setReadOnly(bool readOnly) {
    // readOnly_ is set before the event goes out, so a reader that asks for the state sees the new
    // value. Both flags are marked changed because state() reports them as opposites.
    if (readOnly != readOnly_ && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.readOnly = true;
        changed.editable = true;
        readOnly_ = readOnly;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    readOnly_ = readOnly;
    viewport()->update();
}

QString ReceiveMemo::selectedText() const {
    // cursor_ may sit before or after anchor_; the ordered pair gives the range, which is empty
    // when they match.
    const qsizetype from = std::min(cursor_, anchor_);
    return store_.Text().mid(from, std::max(cursor_, anchor_) - from);
}

void ReceiveMemo::selectAll() {
    anchor_ = 0;
    cursor_ = store_.Size();
    NotifyCaretMoved();
    viewport()->update();
}

void ReceiveMemo::copy() const {
    if (HasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void ReceiveMemo::cut() {
    // copy runs first, because RemoveSelection empties the selection it reads.
    if (readOnly_ || !HasSelection()) return;
    copy();
    RemoveSelection();
}

void ReceiveMemo::paste() {
    if (readOnly_) return;
    QString text = QGuiApplication::clipboard()->text();
    // CR LF is replaced before a lone CR so that it yields one line end, not two; '\n' is the only
    // separator LineStore splits on.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    InsertText(text);
}

void ReceiveMemo::setCursorPosition(qsizetype pos, bool keepAnchor) {
    // Clamped to 0..Size(). Without keepAnchor the selection collapses onto the caret.
    cursor_ = std::clamp<qsizetype>(pos, 0, store_.Size());
    if (!keepAnchor) anchor_ = cursor_;
    EnsureCursorVisible();
    NotifyCaretMoved();
    viewport()->update();
}

// Events are built only while a screen reader listens (Qt drops them
// otherwise), and then hold a position and the few characters changed.
void ReceiveMemo::NotifyCaretMoved() {
    if (!QAccessible::isActive()) return;
    if (HasSelection()) {
        QAccessibleTextSelectionEvent selection(this, static_cast<int>(std::min(cursor_, anchor_)),
                                                static_cast<int>(std::max(cursor_, anchor_)));
        selection.setCursorPosition(static_cast<int>(cursor_));
        QAccessible::updateAccessibility(&selection);
    }
    // The caret event is sent whether or not there is a selection.
    QAccessibleTextCursorEvent caret(this, static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&caret);
}

// Kept at least 1, so the divisions by it are defined.
int ReceiveMemo::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// Counts the whole rows below the top margin: a viewport 100 px high with 15 px lines gives (100 -
// 3) / 15 = 6.
int ReceiveMemo::VisibleLines() const { return std::max(1, (viewport()->height() - kMargin) / LineHeight()); }

int ReceiveMemo::TextX(qsizetype line, qsizetype column) const {
    // The line is laid out afresh on each call, and only this one line is measured.
    QTextLayout layout(store_.Line(line).toString(), font());
    LayOut(layout);
    return kMargin + static_cast<int>(layout.lineAt(0).cursorToX(static_cast<int>(column)));
}

qsizetype ReceiveMemo::PositionAt(const QPoint& point) const {
    // A point well above the text gives a negative row, which counts as 0. The line is clamped to
    // the last one, so points below the text land on it.
    const qsizetype row = (point.y() - kMargin) / LineHeight();
    const qsizetype line =
        std::clamp<qsizetype>(verticalScrollBar()->value() + std::max<qsizetype>(0, row), 0, store_.LineCount() - 1);
    QTextLayout layout(store_.Line(line).toString(), font());
    LayOut(layout);
    // Converts to layout coordinates by removing the margin and adding back the horizontal scroll.
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return store_.LineStart(line) + layout.lineAt(0).xToCursor(x);
}

void ReceiveMemo::InsertText(const QString& text) {
    if (readOnly_) return;
    const qsizetype from = std::min(cursor_, anchor_);
    // Captured only when an event will need it, and before Replace changes the text.
    const QString removed = QAccessible::isActive() ? selectedText() : QString();
    store_.Replace(from, std::max(cursor_, anchor_), text);
    // The caret lands just after the inserted text with no selection; for an empty insert (a
    // removal) it lands at the old selection start.
    cursor_ = anchor_ = from + text.size();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, static_cast<int>(from), removed, text);
        QAccessible::updateAccessibility(&event);
    }
    NotifyCaretMoved();
    const qsizetype first = store_.LineOf(from);
    // Remeasures each line from the edit's start to the caret's line, which covers every line the
    // insert created or changed.
    for (qsizetype i = first; i <= store_.LineOf(cursor_); ++i) NoteWidth(store_.Line(i));
    UpdateScrollBars();
    EnsureCursorVisible();
    viewport()->update();
}

void ReceiveMemo::RemoveSelection() { InsertText(QString()); }

void ReceiveMemo::NoteWidth(QStringView line) {
    // The length times the font's widest glyph is an upper bound: with maxWidth 10 and widest_
    // 200, a line of 20 characters or fewer skips the costlier measurement.
    if (line.size() * fontMetrics().maxWidth() <= widest_) return;
    widest_ = std::max(widest_, fontMetrics().horizontalAdvance(line.toString()));
}

void ReceiveMemo::UpdateScrollBars() {
    const qsizetype lines = store_.LineCount();
    QScrollBar* v = verticalScrollBar();
    // The range is in lines, and the top line stops where the last line sits at the bottom: 100
    // lines with 6 visible give 0..94.
    v->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines - VisibleLines())));
    v->setPageStep(VisibleLines());
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    // The range is in pixels, with the margin counted on both sides.
    h->setRange(0, std::max(0, widest_ + 2 * kMargin - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(fontMetrics().averageCharWidth());
}

void ReceiveMemo::EnsureCursorVisible() {
    const qsizetype line = store_.LineOf(cursor_);
    QScrollBar* v = verticalScrollBar();
    // Scrolls up to the caret's line, or down only far enough to make it the last visible line.
    if (line < v->value()) v->setValue(static_cast<int>(line));
    if (line >= v->value() + VisibleLines()) v->setValue(static_cast<int>(line - VisibleLines() + 1));
    const int x = TextX(line, cursor_ - store_.LineStart(line));
    QScrollBar* h = horizontalScrollBar();
    // shown is the caret's x on screen, and it is kept at least a margin away from both viewport
    // edges.
    const int shown = x - h->value();
    if (shown < kMargin) h->setValue(x - kMargin);
    if (shown > viewport()->width() - kMargin) h->setValue(x - viewport()->width() + kMargin);
}

void ReceiveMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int height = LineHeight();
    const qsizetype first = verticalScrollBar()->value();
    // The extra row covers a line that is only partly shown at the bottom.
    const qsizetype last = std::min(store_.LineCount(), first + VisibleLines() + 1);
    const qsizetype selFrom = std::min(cursor_, anchor_);
    const qsizetype selTo = std::max(cursor_, anchor_);
    const QPalette& pal = palette();
    const QColor textColor = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    painter.setPen(textColor);
    const QPointF origin(kMargin - horizontalScrollBar()->value(), kMargin);
    for (qsizetype line = first; line < last; ++line) {
        const qsizetype start = store_.LineStart(line);
        const qsizetype end = store_.LineEnd(line);
        QTextLayout layout(store_.Line(line).toString(), font());
        LayOut(layout);
        QList<QTextLayout::FormatRange> selections;
        // A selection that runs past the line's end marks its line end too.
        const bool lineEndSelected = selFrom <= end && selTo > end;
        if (selFrom < end && selTo > start) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(std::max(selFrom, start) - start);
            range.length = static_cast<int>(std::min(selTo, end) - start) - range.start;
            range.format.setBackground(pal.brush(QPalette::Highlight));
            range.format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        const QPointF at = origin + QPointF(0, static_cast<qreal>((line - first) * height));
        if (lineEndSelected) {
            // The line end's highlight starts just after the text and is one average character
            // wide.
            const qreal x = layout.lineAt(0).naturalTextWidth();
            painter.fillRect(QRectF(at + QPointF(x, 0), QSizeF(fontMetrics().averageCharWidth(), height)),
                             pal.brush(QPalette::Highlight));
        }
        layout.draw(&painter, at, selections);
        // The caret is drawn only in a focused, editable pane; cursor_ == end is the spot just
        // past the last character, so it belongs to this line.
        if (!readOnly_ && hasFocus() && cursor_ >= start && cursor_ <= end) {
            layout.drawCursor(&painter, at, static_cast<int>(cursor_ - start));
        }
    }
}

void ReceiveMemo::resizeEvent(QResizeEvent* event) {
    // The base class resizes the viewport first, so the ranges use its new size.
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void ReceiveMemo::keyPressEvent(QKeyEvent* event) {
    // Standard shortcuts are checked first, so that they are never taken as typed text.
    if (event == QKeySequence::Copy) return copy();
    if (event == QKeySequence::SelectAll) return selectAll();
    if (event == QKeySequence::Cut) return cut();
    if (event == QKeySequence::Paste) return paste();

    const bool keep = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // line and column are computed once; toLine keeps the column, shortened to the target line's
    // length.
    const qsizetype line = store_.LineOf(cursor_);
    const qsizetype column = cursor_ - store_.LineStart(line);
    const auto toLine = [&](qsizetype target) {
        // Moves that run past the first or the last line stop there.
        target = std::clamp<qsizetype>(target, 0, store_.LineCount() - 1);
        const qsizetype length = store_.LineEnd(target) - store_.LineStart(target);
        setCursorPosition(store_.LineStart(target) + std::min(column, length), keep);
    };
    switch (event->key()) {
        // Steps one UTF-16 unit; setCursorPosition clamps at both ends.
        case Qt::Key_Left: return setCursorPosition(cursor_ - 1, keep);
        case Qt::Key_Right: return setCursorPosition(cursor_ + 1, keep);
        case Qt::Key_Up: return toLine(line - 1);
        case Qt::Key_Down: return toLine(line + 1);
        case Qt::Key_PageUp: return toLine(line - VisibleLines());
        case Qt::Key_PageDown: return toLine(line + VisibleLines());
        case Qt::Key_Home: return setCursorPosition(ctrl ? 0 : store_.LineStart(line), keep);
        case Qt::Key_End: return setCursorPosition(ctrl ? store_.Size() : store_.LineEnd(line), keep);
        default: break;
    }
    // Navigation works in a read-only pane, while other keys go to the base class.
    if (readOnly_) return QAbstractScrollArea::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return InsertText(QStringLiteral("\n"));
        case Qt::Key_Backspace:
            // With no selection, Backspace selects the one character before the caret (none at 0)
            // and removes it.
            if (!HasSelection()) anchor_ = std::max<qsizetype>(0, cursor_ - 1);
            return RemoveSelection();
        case Qt::Key_Delete:
            // Delete likewise takes the character after the caret, none at the end.
            if (!HasSelection()) anchor_ = std::min(store_.Size(), cursor_ + 1);
            return RemoveSelection();
        default: break;
    }
    const QString typed = event->text();
    // Inserts only printable text typed without Ctrl, so control characters and shortcuts fall
    // through to the base class.
    if (!typed.isEmpty() && !ctrl && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })) {
        return InsertText(typed);
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ReceiveMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // Shift-click extends the selection from the existing anchor.
    setCursorPosition(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void ReceiveMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
    // Dragging with the left button keeps the anchor, which selects.
    setCursorPosition(PositionAt(event->position().toPoint()), true);
}

void ReceiveMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const qsizetype pos = PositionAt(event->position().toPoint());
    const qsizetype line = store_.LineOf(pos);
    const QString& text = store_.Text();
    // from and to grow outward while their neighbours are word characters, stopping at the line's
    // ends; a click between two non-word characters selects nothing.
    qsizetype from = pos;
    qsizetype to = pos;
    while (from > store_.LineStart(line) && IsWordCharacter(text[from - 1])) --from;
    while (to < store_.LineEnd(line) && IsWordCharacter(text[to])) ++to;
    anchor_ = from;
    cursor_ = to;
    viewport()->update();
}

void ReceiveMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Cut, Paste and Delete appear only in an editable pane; each entry is disabled rather than
    // hidden when it has nothing to act on.
    if (!readOnly_) menu.addAction(tr("Cu&t"), this, &ReceiveMemo::cut)->setEnabled(HasSelection());
    menu.addAction(tr("&Copy"), this, &ReceiveMemo::copy)->setEnabled(HasSelection());
    if (!readOnly_) {
        menu.addAction(tr("&Paste"), this, &ReceiveMemo::paste)
            ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
        menu.addAction(tr("Delete"), this, &ReceiveMemo::RemoveSelection)->setEnabled(HasSelection());
    }
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &ReceiveMemo::selectAll)->setEnabled(store_.Size() > 0);
    menu.exec(event->globalPos());
}

void ReceiveMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so the caret appears or disappears with focus.
    viewport()->update();
}

void ReceiveMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ReceiveMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // widest_ restarts at 0 because widths taken in the old font no longer apply.
        widest_ = 0;
        UpdateScrollBars();
    }
}
