// The window's fixed layout: size, flags, pages, and every named control at
// its place with its font.

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <cstdlib>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include "log/TransferList.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "FormFixture.h"
#include "ui/Controls.h"

namespace {

using WindowLayout = FormFixture;

TEST_F(WindowLayout, FixedClientSizeCloseButtonOnlyAndCaption) {
    EXPECT_EQ(form->windowTitle(), "VLQ");
    // Equal minimum and maximum sizes fix the window's size.
    EXPECT_EQ(form->minimumSize(), QSize(504, 362));
    EXPECT_EQ(form->maximumSize(), QSize(504, 362));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    form->show();
    // The page control is one pixel narrower than the window, and the status bar starts at its
    // bottom edge: 343 + 19 = 362, the window height.
    EXPECT_EQ(form->sPageControl1->geometry(), QRect(0, 0, 503, 343));
    EXPECT_EQ(form->sStatusBar1->geometry(), QRect(0, 343, 504, 19));
}

TEST_F(WindowLayout, PagesInOrderWithTheUsartPageShown) {
    // The Memory page (sTabSheet6) comes before About (sTabSheet5), so the tab order does not
    // follow the names.
    const QWidget* pages[] = {form->sTabSheet2, form->sTabSheet3, form->sTabSheet4, form->sTabSheet6, form->sTabSheet5};
    const char* captions[] = {"USART", "SPI", "I2C", "Memory", "About..."};
    ASSERT_EQ(form->sPageControl1->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form->sPageControl1->widget(i), pages[i]);
        EXPECT_EQ(form->sPageControl1->tabText(i), QString::fromLatin1(captions[i]));
    }
    EXPECT_EQ(form->sPageControl1->currentIndex(), 0);
}

// Five pages share the page control's width: every tab lies inside the tab
// bar, side by side at 100 pixels, and no scroll arrow hides one of them.
TEST_F(WindowLayout, EveryTabInViewWithoutScrollArrows) {
    form->show();
    QTabBar* bar = form->sPageControl1->tabBar();
    ASSERT_EQ(bar->count(), 5);
    // In the tab bar's own coordinates, which is also how tabRect is given.
    const QRect inside(QPoint(0, 0), bar->size());
    EXPECT_LE(bar->width(), form->sPageControl1->width());
    for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(bar->tabText(i).toStdString());
        // Tab i starts at 100 * i, so the five tabs span 500 pixels, inside the page control's
        // 503.
        EXPECT_EQ(bar->tabRect(i).width(), 100);
        EXPECT_EQ(bar->tabRect(i).left(), 100 * i);
        EXPECT_TRUE(inside.contains(bar->tabRect(i))) << "tab outside the bar";
    }
    // The tab bar's scroll arrows are tool buttons among its children; none may be visible.
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(arrow->isVisible()) << "a scroll arrow shows";
    // The bold caption of the selected tab fits as well as the plain ones.
    for (int i = 0; i < bar->count(); ++i) {
        QFont bold = bar->font();
        bold.setBold(true);
        // A bold caption must leave at least 10 of the tab's 100 pixels free.
        EXPECT_LE(QFontMetrics(bold).horizontalAdvance(bar->tabText(i)), bar->tabRect(i).width() - 10);
    }
}

// Each geometry is relative to the control's parent, not to the window.
TEST_F(WindowLayout, ControlsAtTheirPlacesUnderTheirNames) {
    const struct {
        const char* name;
        QRect geometry;
    } cases[] = {
        {"U_speed", {48, 10, 59, 21}},    {"D_bits", {61, 50, 46, 22}},        {"S_bits", {61, 90, 46, 22}},
        {"Par", {45, 130, 62, 22}},       {"U_mode", {45, 170, 62, 22}},       {"U_Apply", {3, 221, 104, 41}},
        {"U_Start", {3, 268, 104, 41}},   {"U_Data", {3, 10, 297, 25}},        {"U_Send", {306, 10, 63, 25}},
        {"U_Trans", {3, 75, 183, 208}},   {"U_Rec", {187, 75, 183, 208}},      {"U_Hex", {3, 10, 75, 20}},
        {"sButton3", {149, 10, 75, 20}},  {"U_Save", {295, 10, 75, 20}},       {"S_Mode1", {45, 10, 62, 22}},
        {"S_Speed", {45, 50, 62, 22}},    {"S_Mode2", {45, 90, 62, 22}},       {"S_Method", {46, 130, 61, 22}},
        {"S_Int", {49, 178, 61, 21}},     {"S_Auto", {3, 205, 104, 28}},       {"S_Apply", {3, 268, 104, 41}},
        {"S_Data", {3, 10, 297, 25}},     {"S_Send", {306, 10, 63, 25}},       {"S_Trans", {3, 75, 183, 208}},
        {"S_Rec", {187, 75, 183, 208}},   {"S_Bin", {3, 10, 75, 20}},          {"sButton11", {149, 10, 75, 20}},
        {"S_Save", {295, 11, 75, 20}},    {"I_Int", {46, 120, 61, 21}},        {"I_Auto", {3, 163, 104, 28}},
        {"I_Start", {3, 268, 104, 41}},   {"I_Data", {3, 10, 297, 25}},        {"I_Send", {306, 10, 63, 25}},
        {"I_Trans", {3, 75, 183, 208}},   {"I_Rec", {187, 75, 183, 208}},      {"I_Bin", {3, 10, 75, 20}},
        {"sButton23", {149, 10, 75, 20}}, {"I_Save", {295, 10, 75, 20}},       {"Image1", {17, 8, 460, 299}},
        {"sLabelFX14", {77, 5, 341, 29}}, {"sLabelFX15", {175, 261, 145, 29}}, {"sLabelFX21", {406, 294, 72, 14}},
    };
    for (const auto& c : cases) {
        // findChildren searches recursively by object name; exactly one match also catches a
        // duplicated name.
        const auto found = form->findChildren<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_EQ(found[0]->geometry(), c.geometry) << c.name;
    }
}

// The contact label may grow sideways, but it keeps top and height, stays at least as wide as its
// text, and keeps its centre within one pixel of x = 242, the centre of the 204-pixel rect at x
// 141.
TEST_F(WindowLayout, ContactLabelKeepsItsPlaceAndShowsTheWholeAddress) {
    const QRect r = form->sLabelFX17->geometry();
    EXPECT_EQ(r.top(), 288);
    EXPECT_EQ(r.height(), 28);
    EXPECT_GE(r.width(), 204);
    EXPECT_LE(std::abs(r.center().x() - QRect(141, 288, 204, 28).center().x()), 1);
    EXPECT_GE(r.width(), QFontMetrics(form->sLabelFX17->font()).horizontalAdvance(form->sLabelFX17->text()));
}

TEST_F(WindowLayout, EveryBusPageHasItsThreeGroups) {
    for (QWidget* page : {form->sTabSheet2, form->sTabSheet3, form->sTabSheet4}) {
        QList<QRect> groups;
        // Direct children only, so the groups come in child order and nested boxes are not
        // counted; none of them has a title.
        for (QGroupBox* g : page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(g->title().isEmpty());
            groups << g->geometry();
        }
        EXPECT_EQ(groups, (QList<QRect>{{3, 0, 110, 312}, {119, 0, 373, 283}, {119, 279, 373, 34}}));
        QStringList captions;
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->font().pixelSize() == 16) captions << l->text();
        EXPECT_EQ(captions, (QStringList{"Transmit", "Receive"}));
    }
    // The SPI and I2C pages' transfer widgets sit in the transfer group.
    EXPECT_EQ(form->S_Data->parentWidget(), form->S_Trans->parentWidget());
    // S_Bin's parent must be the bottom group, the third rect above.
    EXPECT_EQ(form->S_Bin->parentWidget()->geometry(), QRect(119, 279, 373, 34));
}

TEST_F(WindowLayout, FontsOfButtonsAndEntryLines) {
    // The large action buttons use bold 13-pixel text.
    for (QPushButton* b : {form->U_Apply, form->U_Start, form->S_Auto, form->S_Apply, form->I_Auto, form->I_Start}) {
        EXPECT_TRUE(b->font().bold()) << b->objectName().toStdString();
        EXPECT_EQ(b->font().pixelSize(), 13) << b->objectName().toStdString();
    }
    // Small buttons use plain 11-pixel text.
    for (QPushButton* b : {form->U_Send, form->U_Hex, form->S_Save, form->I_Bin}) {
        EXPECT_FALSE(b->font().bold()) << b->objectName().toStdString();
        EXPECT_EQ(b->font().pixelSize(), 11) << b->objectName().toStdString();
    }
    for (QLineEdit* e : {form->U_Data, form->S_Data, form->I_Data}) EXPECT_EQ(e->font().pixelSize(), 13);
    for (QWidget* w : {static_cast<QWidget*>(form->U_speed), static_cast<QWidget*>(form->D_bits),
                       static_cast<QWidget*>(form->U_Trans), static_cast<QWidget*>(form->S_Rec)}) {
        EXPECT_EQ(w->font().pixelSize(), 11) << w->objectName().toStdString();
    }
}

TEST_F(WindowLayout, FallbackFacesAreFoundUnderTheirFoundryNames) {
    // Faces installed by several foundries are listed as "Family [foundry]".
    QString listed;
    // Keeps the last family with a foundry suffix; if there is none, the test is skipped.
    for (const QString& f : QFontDatabase::families())
        if (f.endsWith(QLatin1Char(']')) && f.contains(QStringLiteral(" ["))) listed = f;
    if (listed.isEmpty()) GTEST_SKIP() << "no face listed with its foundry here";
    // Strips " [foundry]" to get the bare family name.
    const QString family = listed.left(listed.indexOf(QStringLiteral(" [")));
    const auto pick = [](const QStringList& candidates) { return controls::InstalledFamily(candidates).toStdString(); };
    // InstalledFamily skips a candidate that is not installed and returns the installed one as
    // spelled in the list. For example, an upper-case name comes back upper-case.
    EXPECT_EQ(pick({QStringLiteral("No Such Face"), family}), family.toStdString());
    EXPECT_EQ(pick({QStringLiteral("No Such Face"), family.toUpper()}), family.toUpper().toStdString());
    // If no candidate is installed, the first one is returned.
    EXPECT_EQ(pick({QStringLiteral("No Such Face"), QStringLiteral("Nor This")}), "No Such Face");
    // The window asks for a face that is installed whenever one of its
    // candidates is, rather than leaving the choice to the font configuration.
    bool candidateInstalled = false;
    // A candidate counts as installed when QFontInfo resolves it to a family that starts with its
    // name.
    for (const char* c : {"Tahoma", "Nimbus Sans", "Liberation Sans", "Arial"})
        if (QFontInfo(QFont(QString::fromLatin1(c))).family().startsWith(QString::fromLatin1(c), Qt::CaseInsensitive))
            candidateInstalled = true;
    if (candidateInstalled) {
        const QString shown = QFontInfo(form->font()).family();
        // The face actually shown must be the family the window asked for.
        EXPECT_TRUE(shown.startsWith(form->font().family(), Qt::CaseInsensitive))
            << form->font().family().toStdString() << " shown as " << shown.toStdString();
    }
}

TEST_F(WindowLayout, WindowIconInEverySize) {
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    // Each of the six square sizes must be in the icon.
    for (int s : {256, 128, 48, 32, 24, 16}) EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
}

}  // namespace
