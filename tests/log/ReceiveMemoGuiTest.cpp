// The receive pane's line store and view: what appending, typing and
// replacing the text leave in it, the log text it gives, scrolling with new
// lines, and selection and copy with the mouse.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "log/LineStore.h"
#include "log/ReceiveMemo.h"

namespace {

// Each case builds a store through its own sequence of Append, SetText, Replace and Clear calls,
// then checks the text, the log text and the line count together, so a mistake in any one of them
// shows up.
TEST(LineStore, AppendedTypedAndReplacedTextKeepsLinesAndLineEnds) {
    struct Case {
        const char* name;
        void (*build)(LineStore&);
        QString text;
        std::u16string log;
        // Expected LineCount. An empty store still counts one line, and text that ends in a line
        // end has an empty line after it, so "41\n0A\n" counts 3.
        qsizetype lines;
    } cases[] = {
        {"empty", [](LineStore&) {}, "", u"", 1},
        {"appended",
         [](LineStore& s) {
             s.Append(u"41");
             s.Append(u"0A");
         },
         "41\n0A\n", u"41\r\n0A\r\n", 3},
        {"open line closed by an append",
         [](LineStore& s) {
             s.SetText(u"note");
             // SetText leaves "note" without a line end, so this append must first close that
             // line, giving "note\n7\n" and not "note7\n".
             s.Append(u"7");
         },
         "note\n7\n", u"note\r\n7\r\n", 3},
        {"typed after appended lines",
         [](LineStore& s) {
             s.Append(u"7");
             // After Append("7") the text is "7\n", two characters long, so replacing positions 2
             // to 2 inserts "ok" after the line end and starts a second line without one.
             s.Replace(2, 2, u"ok");
         },
         "7\nok", u"7\r\nok", 2},
        {"line end typed inside a line",
         [](LineStore& s) {
             s.SetText(u"1234");
             // Replacing the empty range 2 to 2 of "1234" inserts a line end between "12" and
             // "34", which splits one line into two.
             s.Replace(2, 2, u"\n");
         },
         "12\n34", u"12\r\n34", 2},
        {"selection across lines replaced",
         [](LineStore& s) {
             s.SetText(u"ab\ncd\nef");
             // The end position is exclusive: positions 1 up to 7 of "ab\ncd\nef" cover
             // "b\ncd\ne", so three lines become the single line "aXf".
             s.Replace(1, 7, u"X");
         },
         "aXf", u"aXf", 1},
        {"cleared",
         [](LineStore& s) {
             s.Append(u"1");
             s.Clear();
         },
         "", u"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        c.build(store);
        EXPECT_EQ(store.Text(), c.text);
        // LogText writes each line end as CR LF, while Text keeps LF. A last line with no line end
        // gets none in either.
        EXPECT_EQ(store.LogText(), c.log);
        // ASSERT rather than EXPECT, because the loop below walks LineCount lines and would check
        // the wrong lines if the count were off.
        ASSERT_EQ(store.LineCount(), c.lines);
        // Every line is found again from its own positions.
        for (qsizetype line = 0; line < store.LineCount(); ++line) {
            // A line's start and its end position must both map back to that same line. This also
            // holds for the empty last line, where start equals end.
            EXPECT_EQ(store.LineOf(store.LineStart(line)), line);
            EXPECT_EQ(store.LineOf(store.LineEnd(line)), line);
            // Line(i) must equal the slice of Text between LineStart and LineEnd, so the line
            // index, the text and the positions cannot drift apart.
            EXPECT_EQ(store.Line(line),
                      QStringView(c.text).mid(store.LineStart(line), store.LineEnd(line) - store.LineStart(line)));
        }
    }
}

// A real, shown ReceiveMemo, so that scroll ranges and mouse positions come from an actual layout.
class ReceiveMemoView : public ::testing::Test {
protected:
    void SetUp() override {
        // At this fixed size the view holds far fewer than 1000 lines, so the vertical bar has a
        // range to move in.
        memo.resize(183, 208);
        memo.show();
        // Geometry-based checks and synthetic mouse events need the window to be mapped on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    }
    ReceiveMemo memo;
};

TEST_F(ReceiveMemoView, NewLinesFollowTheBottomOnlyWhileItIsShown) {
    for (int i = 0; i < 1000; ++i) memo.appendPlainText(QString::number(i));
    QScrollBar* bar = memo.verticalScrollBar();
    // With 1000 lines the range passes 900, so the view is far from showing them all.
    EXPECT_GT(bar->maximum(), 900);
    // The bottom was shown throughout the appends, so each append kept the bar at its maximum.
    EXPECT_EQ(bar->value(), bar->maximum());
    // Scrolling up to 10 leaves the bottom. From here on an append must leave the position where
    // it is.
    bar->setValue(10);
    memo.appendPlainText("late");
    EXPECT_EQ(bar->value(), 10);
    // 1001 appended lines plus the empty line after the last line end make 1002.
    EXPECT_EQ(memo.lineCount(), 1002);
    // toPlainText drops the final line end, unlike text(), which keeps it.
    EXPECT_TRUE(memo.toPlainText().endsWith("999\nlate"));
}

TEST_F(ReceiveMemoView, DraggingSelectsAndCopyTakesTheSelectedText) {
    memo.setReadOnly(true);
    for (const char* line : {"41", "42", "43"}) memo.appendPlainText(line);
    memo.verticalScrollBar()->setValue(0);
    // The line spacing serves as the row height: y = height/2 falls in the first line and y = 1.5
    // × height in the second.
    const int height = memo.fontMetrics().lineSpacing();
    // From the start of the first line to the end of the second.
    QTest::mousePress(memo.viewport(), Qt::LeftButton, {}, QPoint(1, height / 2));
    // The move is built by hand with the left button held in its buttons, so the view takes it as
    // a drag. x = 150 lies past the end of "42" in the 183-pixel-wide pane, so the selection ends
    // at the end of that line.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, height + height / 2),
                     memo.viewport()->mapToGlobal(QPointF(150, height + height / 2)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(memo.viewport(), &move);
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, {}, QPoint(150, height + height / 2));
    // The selection joins the two lines with LF and leaves out the second line's own line end.
    EXPECT_EQ(memo.selectedText(), "41\n42");
    memo.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "41\n42");
    // Typing never reaches a read-only pane.
    QTest::keyClicks(&memo, "x");
    // text() still holds the three appended lines, each with its line end; the typed "x" was
    // dropped.
    EXPECT_EQ(memo.text(), "41\n42\n43\n");
}

// What a screen reader gets through the accessibility interface: an editable
// text object (read-only on the USART page) whose text, lines, caret and
// selection are the pane's.
TEST_F(ReceiveMemoView, ScreenReadersReadTheTextLinesCaretAndSelection) {
    memo.setReadOnly(true);
    for (const char* line : {"41", "42 hello world", "43"}) memo.appendPlainText(line);
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&memo);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->role(), QAccessible::EditableText);
    EXPECT_TRUE(pane->state().readOnly);
    EXPECT_FALSE(pane->state().editable);
    EXPECT_TRUE(pane->state().multiLine);
    // The accessible value is the pane's whole text, including the line end after the last
    // appended line.
    EXPECT_EQ(pane->text(QAccessible::Value), "41\n42 hello world\n43\n");
    QAccessibleTextInterface* text = pane->textInterface();
    ASSERT_NE(text, nullptr);
    // The count is 3 for "41\n", 15 for "42 hello world\n" and 3 for "43\n", 21 in all.
    EXPECT_EQ(text->characterCount(), 21);
    // The end offset is exclusive: offsets 3 to 7 give "42 he".
    EXPECT_EQ(text->text(3, 8), "42 he");

    // Lines, with their line ends, around offsets at their starts, inside
    // and on their line ends.
    const struct {
        int offset;
        QAccessible::TextBoundaryType boundary;
        const char* at;
        int start, end;
        const char* before;
        const char* after;
    } cases[] = {
        {0, QAccessible::LineBoundary, "41\n", 0, 3, "", "42 hello world\n"},
        {2, QAccessible::LineBoundary, "41\n", 0, 3, "", "42 hello world\n"},
        {9, QAccessible::LineBoundary, "42 hello world\n", 3, 18, "41\n", "43\n"},
        {18, QAccessible::LineBoundary, "43\n", 18, 21, "42 hello world\n", ""},
        {21, QAccessible::LineBoundary, "", 21, 21, "43\n", ""},
        {7, QAccessible::WordBoundary, "hello", 6, 11, "", ""},
        {4, QAccessible::CharBoundary, "2", 4, 5, "4", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // Both are seeded with -9, so a call that leaves them unset fails the check.
        int start = -9, end = -9;
        EXPECT_EQ(text->textAtOffset(c.offset, c.boundary, &start, &end), c.at);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        // The word case leaves its before and after texts empty as placeholders, so those two
        // calls are checked only for the line and character cases.
        if (c.boundary != QAccessible::WordBoundary) {
            EXPECT_EQ(text->textBeforeOffset(c.offset, c.boundary, &start, &end), c.before);
            EXPECT_EQ(text->textAfterOffset(c.offset, c.boundary, &start, &end), c.after);
        }
    }

    // The caret and the selection, both ways.
    memo.setCursorPosition(5);
    EXPECT_EQ(text->cursorPosition(), 5);
    EXPECT_EQ(text->selectionCount(), 0);
    // Selection 0 spans offsets 6 up to 11, which is the word "hello" in the second line.
    text->setSelection(0, 6, 11);
    EXPECT_EQ(memo.selectedText(), "hello");
    int from = 0, to = 0;
    text->selection(0, &from, &to);
    // Comparing the pair prints both numbers if either is wrong.
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(6, 11));
    EXPECT_EQ(text->selectionCount(), 1);
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    // The caret set through the interface at 19 is one character into "43", and the pane must
    // report that same position.
    text->setCursorPosition(19);
    EXPECT_EQ(memo.cursorPosition(), 19);

    // Where the characters are on screen, and back.
    memo.verticalScrollBar()->setValue(0);
    // The rectangle is in screen coordinates; the next line maps its centre back into viewport
    // coordinates.
    const QRect second = text->characterRect(4);
    EXPECT_TRUE(memo.viewport()->rect().contains(memo.viewport()->mapFromGlobal(second.center())));
    // Going from offset to point and back must give the same offset, 4, the "2" of "42".
    EXPECT_EQ(text->offsetAtPoint(second.center()), 4);

    // The reported state follows setReadOnly at once, with no new interface query needed.
    memo.setReadOnly(false);
    EXPECT_TRUE(pane->state().editable);
    EXPECT_FALSE(pane->state().readOnly);
}

}  // namespace
