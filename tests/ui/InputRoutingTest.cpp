// Keys in the entry lines and presses on the transmit lists reach their
// handlers: Enter sends the line, a press copies the pressed row (selected
// before the handler runs), a press with no row selected reports the
// platform's index error.

#include <QLineEdit>
#include "log/TransferList.h"
#include <QTabWidget>
#include <QTest>

#include "FormFixture.h"

namespace {

class InputRouting : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ConnectBoard();
        form->show();
    }
};

TEST_F(InputRouting, EnterOrReturnInTheEntryLineSendsOtherKeysDoNot) {
    form->sPageControl1->setCurrentIndex(1);
    form->S_Data->setFocus();
    QTest::keyClicks(form->S_Data, "A10h D55h");
    EXPECT_EQ(form->S_Trans->count(), 0);  // typing alone sends nothing
    QTest::keyClick(form->S_Data, Qt::Key_Return);
    ASSERT_EQ(form->S_Trans->count(), 1);
    EXPECT_EQ(form->S_Trans->line(0), "A10h D55h");
    QTest::keyClick(form->S_Data, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form->S_Trans->count(), 2);
    QTest::keyClick(form->S_Data, Qt::Key_M, Qt::ControlModifier);  // 'M' is not Enter
    QTest::keyClick(form->S_Data, Qt::Key_Tab);
    EXPECT_EQ(form->S_Trans->count(), 2);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(InputRouting, PressOnATransmitRowCopiesThatRow) {
    for (const char* line : {"01 02", "S hello", "FF"}) form->U_Trans->addLine(line);
    form->U_Trans->setCurrentRow(0);
    const QRect row = form->U_Trans->rowRect(1);
    QTest::mousePress(form->U_Trans->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseRelease(form->U_Trans->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(form->U_Data->text(), "S hello");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(InputRouting, APressOnARowWithNoRowSelectedReachesTheHandlerAPressOnNoRowDoesNot) {
    form->sPageControl1->setCurrentIndex(2);
    form->I_Trans->addLine("A50h M00h D01h");
    form->I_Trans->clearSelection();
    const QRect row = form->I_Trans->rowRect(0);
    QTest::mousePress(form->I_Trans->viewport(), Qt::LeftButton, {}, row.bottomLeft() + QPoint(5, 40));
    EXPECT_TRUE(errors.isEmpty());
    QTest::mousePress(form->I_Trans->viewport(), Qt::RightButton, {}, row.center());
    EXPECT_EQ(errors, QStringList{"List index out of bounds (-1)"});
    EXPECT_TRUE(form->I_Data->text().isEmpty());
}

}  // namespace
