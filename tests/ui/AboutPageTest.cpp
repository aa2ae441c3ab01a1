// The About page: its labels and picture, and the contact label's press,
// release and leave.

#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QHelpEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include "FormFixture.h"
#include "ui/AboutPage.h"

namespace {

class AboutPage : public FormFixture {
protected:
    QLabel* contact() const { return form->sLabelFX17; }
    // A bare Leave event is sent straight to the label, as if the pointer had left it, without
    // moving a real pointer.
    void Leave() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(contact(), &leave);
    }
    // The colours are read through the about helpers. The tests expect lime text on a navy shadow
    // at rest and the swapped pair while pressed.
    void ExpectLook(const QColor& text, const QColor& shadow) {
        EXPECT_EQ(about::LabelTextColour(contact()), text);
        EXPECT_EQ(about::LabelShadowColour(contact()), shadow);
    }
};

TEST_F(AboutPage, LabelsAndPicture) {
    EXPECT_EQ(form->sLabelFX14->text(), "Velquor (VLQ)");
    EXPECT_EQ(form->sLabelFX15->text(), "Author: DOLM");
    EXPECT_EQ(contact()->text(), "e-mail: velquor@example.org");
    EXPECT_EQ(form->sLabelFX21->text(), "V1.0   2013");
    // A missing picture would give an empty pixmap whose size cannot match 460 by 299.
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(460, 299));
    EXPECT_TRUE(form->sLabelFX15->font().underline());
    EXPECT_EQ(about::LabelTextColour(form->sLabelFX15), QColor(255, 255, 128));
    EXPECT_EQ(about::LabelTextColour(form->sLabelFX21), QColor(128, 255, 128));
    EXPECT_EQ(contact()->cursor().shape(), Qt::PointingHandCursor);
    // Drawn over the picture.
    for (QLabel* l : {form->sLabelFX14, form->sLabelFX15, contact(), form->sLabelFX21})
        EXPECT_GT(form->sTabSheet5->children().indexOf(l), form->sTabSheet5->children().indexOf(form->Image1));
}

TEST_F(AboutPage, PressCopiesTheAddressSwapsColoursAndTurnsTheHintOn) {
    ExpectLook(about::Lime, about::Navy);
    EXPECT_TRUE(contact()->toolTip().isEmpty());

    // The clipboard is seeded with other text, so the check after the press proves that the press
    // itself wrote the address.
    QGuiApplication::clipboard()->setText("something else");
    QTest::mousePress(contact(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "velquor@example.org");
    ExpectLook(about::Navy, about::Lime);
    EXPECT_EQ(contact()->toolTip(), QStringLiteral("Адрес электронной почты скопирован в буфер обмена"));

    // The release restores the resting colours but keeps the tooltip text; only a Leave clears it.
    QTest::mouseRelease(contact(), Qt::LeftButton);
    ExpectLook(about::Lime, about::Navy);
    EXPECT_FALSE(contact()->toolTip().isEmpty());  // the hint stays on after the release

    Leave();
    EXPECT_TRUE(contact()->toolTip().isEmpty());
    ExpectLook(about::Lime, about::Navy);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AboutPage, EveryPressWithAnyButtonReplacesTheClipboardAgain) {
    // Left, right and middle presses are covered. The clipboard is reset before each press, so
    // every press must write the address again.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QGuiApplication::clipboard()->setText("other");
        QTest::mousePress(contact(), button);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "velquor@example.org") << button;
        QTest::mouseRelease(contact(), button);
    }
}

TEST_F(AboutPage, LeavingWithoutAPressKeepsTheHintOff) {
    // A Leave before any press must not turn the hint on. After a press and release, two Leaves in
    // a row both leave it off.
    Leave();
    EXPECT_TRUE(contact()->toolTip().isEmpty());
    QTest::mousePress(contact(), Qt::LeftButton);
    QTest::mouseRelease(contact(), Qt::LeftButton);
    Leave();
    Leave();
    EXPECT_TRUE(contact()->toolTip().isEmpty());
}

// Resting the pointer on the label: whether a hint shows, and which.
bool HintShows(QWidget* w, QString* text = nullptr) {
    QToolTip::hideText();  // hides after a short delay
    // Waits up to 5000 ms for any earlier hint to go, so the visibility read below reflects only
    // this event.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    // A ToolTip help event at (5,5) inside the widget, with the matching global position, stands
    // in for the pointer resting there.
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &rest);
    const bool shown = QToolTip::isVisible();
    if (text) *text = QToolTip::text();
    return shown;
}

// The hint box on screen, with the look of every hint: black text on the
// hint colour, whichever control it belongs to.
QWidget* ShownHintBox() {
    // Returns the first visible top-level widget of class QTipLabel, or nullptr when no hint is on
    // screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) return w;
    return nullptr;
}

TEST_F(AboutPage, HintShowsOnlyAfterAPressUntilThePointerLeaves) {
    // The window is shown with the About page current, so the label is visible and a hint can
    // appear over it.
    form->show();
    form->sPageControl1->setCurrentWidget(form->sTabSheet5);
    EXPECT_FALSE(HintShows(contact()));
    QTest::mousePress(contact(), Qt::LeftButton);
    QTest::mouseRelease(contact(), Qt::LeftButton);
    QString shown;
    EXPECT_TRUE(HintShows(contact(), &shown));
    EXPECT_TRUE(shown.contains(QStringLiteral("Адрес электронной почты скопирован в буфер обмена")))
        << shown.toStdString();
    QWidget* box = ShownHintBox();
    ASSERT_NE(box, nullptr);
    // Polishing applies the style before the palette is read, so the colours checked are the ones
    // the box is drawn with.
    box->ensurePolished();
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::black));  // not the label's lime
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(208, 210, 152));
    Leave();
    EXPECT_FALSE(HintShows(contact()));
}

TEST_F(AboutPage, ShadowsOfTheContactAndVersionLabels) {
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(contact()->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    // The contact's shadow has alpha 200, blur 5 and an offset of (2,2). The version's shadow is
    // yellow at alpha 100 with no offset, so it sits evenly around the text.
    EXPECT_EQ(shadow->color().alpha(), 200);
    EXPECT_EQ(shadow->blurRadius(), 5);
    EXPECT_EQ(shadow->offset(), QPointF(2, 2));
    auto* version = qobject_cast<QGraphicsDropShadowEffect*>(form->sLabelFX21->graphicsEffect());
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->color(), QColor(255, 255, 0, 100));
    EXPECT_EQ(version->offset(), QPointF(0, 0));
}

}  // namespace
