// The window as created: the Greeting, the controls' start states, status
// panels, timers and the save dialog.

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include "log/TransferList.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "FormFixture.h"
#include "RecordBytes.h"
#include "device/HidLib.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

namespace {

using WindowStart = FormFixture;

TEST_F(WindowStart, FormCreateSendsTheGreetingAndClearsByte9) {
    ASSERT_EQ(Sent().size(), 1u);
    // The Greeting is sent with byte 2 = 3 and byte 9 = 1; the shared record keeps byte 2 but has
    // byte 9 cleared afterwards.
    EXPECT_EQ(BytesOf(Sent()[0]), (RecordBytes{0, 0, 3, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(BytesOf(Exchange), (RecordBytes{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(HidLib.CurrentPath, "/dev/hidraw1");  // the lookup selected the board
}

TEST_F(WindowStart, WithoutTheBoardFormCreateSendsNothingAndStillClearsByte9) {
    // The board is unplugged before the library is pointed at the platform again and the form is
    // rebuilt, so the constructor finds no device.
    platform->Unplug(boardIndex);
    ResetExchange();
    HidLib.UsePlatform(platform);
    ClearSent();
    RecreateForm();
    EXPECT_TRUE(Sent().empty());
    // Byte 9 is cleared even though nothing was sent.
    EXPECT_EQ(BytesOf(Exchange), (RecordBytes{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowStart, ButtonsStartWithTheirCaptionsAndEnabledStates) {
    const struct {
        // A member pointer lets one table name each button on whichever form is current.
        QPushButton* TForm1::*button;
        const char* caption;
        bool enabled;
    } cases[] = {
        {&TForm1::U_Apply, "Apply", false},    {&TForm1::U_Start, "Start", false},  {&TForm1::U_Send, "Send", false},
        {&TForm1::U_Hex, "HEX", true},         {&TForm1::sButton3, "Clear", true},  {&TForm1::U_Save, "Save", false},
        {&TForm1::S_Auto, "Auto send", false}, {&TForm1::S_Apply, "Apply", true},   {&TForm1::S_Send, "Send", false},
        {&TForm1::S_Bin, "BIN", true},         {&TForm1::sButton11, "Clear", true}, {&TForm1::S_Save, "Save", false},
        {&TForm1::I_Auto, "Auto send", false}, {&TForm1::I_Start, "Start", true},   {&TForm1::I_Send, "Send", false},
        {&TForm1::I_Bin, "BIN", true},         {&TForm1::sButton23, "Clear", true}, {&TForm1::I_Save, "Save", false},
    };
    for (const auto& c : cases) {
        // Reads the member through the pointer on the live form.
        QPushButton* b = (*form).*c.button;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromLatin1(c.caption)) << b->objectName().toStdString();
        EXPECT_EQ(b->isEnabled(), c.enabled) << b->objectName().toStdString();
    }
}

TEST_F(WindowStart, DropDownsEditsAndPanesHoldTheirDefaults) {
    const struct {
        QComboBox* TForm1::*combo;
        QStringList items;
        int index;
    } combos[] = {
        {&TForm1::D_bits, {"5", "6", "7", "8", "9"}, 3},
        {&TForm1::S_bits, {"1", "2"}, 0},
        {&TForm1::Par, {"None", "Odd", "Even"}, 0},
        {&TForm1::U_mode, {"Asynch", "Synch"}, 0},
        {&TForm1::S_Mode1, {"Slave", "Master"}, 1},
        {&TForm1::S_Speed, {"3000", "750", "187.5", "93.75", "6000", "1500", "375"}, 1},
        {&TForm1::S_Mode2, {"Mode 0", "Mode 1", "Mode 2", "Mode 3"}, 0},
        {&TForm1::S_Method, {"Direct", "Inverse"}, 0},
    };
    // Compares the full item list in order, the selected index, and that no drop-down accepts
    // typed text.
    for (const auto& c : combos) {
        QComboBox* box = (*form).*c.combo;
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        EXPECT_EQ(items, c.items) << box->objectName().toStdString();
        EXPECT_EQ(box->currentIndex(), c.index) << box->objectName().toStdString();
        EXPECT_FALSE(box->isEditable());
    }
    EXPECT_EQ(form->U_speed->text(), "9600");
    EXPECT_EQ(form->S_Int->text(), "1000");
    EXPECT_EQ(form->I_Int->text(), "1000");
    for (QLineEdit* e : {form->U_Data, form->S_Data, form->I_Data}) EXPECT_TRUE(e->text().isEmpty());
    for (TransferList* l : {form->U_Trans, form->S_Trans, form->I_Trans}) EXPECT_EQ(l->count(), 0);
    for (ReceiveMemo* p : {form->U_Rec, form->S_Rec, form->I_Rec}) EXPECT_TRUE(p->toPlainText().isEmpty());
    // Only the USART receive pane is read-only.
    EXPECT_TRUE(form->U_Rec->isReadOnly());
    EXPECT_FALSE(form->S_Rec->isReadOnly());
    EXPECT_FALSE(form->I_Rec->isReadOnly());
}

TEST_F(WindowStart, StatusPanelsHoldTheirWidthsAndStartTexts) {
    const struct {
        int width;
        const char* text;
    } panels[8] = {{26, ""},     {80, "     D O L M"}, {110, "No Device"}, {110, "STOPPED"},
                   {50, "----"}, {50, "----"},         {55, "02:27:59"},   {25, ""}};
    // Checks all eight status panels: each one's text and its fixed width.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(form->PanelText(i), QString::fromLatin1(panels[i].text)) << i;
        EXPECT_EQ(form->StatusPanels[static_cast<std::size_t>(i)]->width(), panels[i].width) << i;
    }
    // SetPanelText and PanelText must round-trip the same text.
    form->SetPanelText(3, QStringLiteral("USART STARTED"));
    EXPECT_EQ(form->PanelText(3), "USART STARTED");
    EXPECT_FALSE(form->sStatusBar1->isSizeGripEnabled());
}

TEST_F(WindowStart, TimersAndSaveDialog) {
    // Timer1 runs from creation at 500 ms; Timer2 (1 ms, precise) and Timer3 (10 ms) stay stopped
    // until something starts them.
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 500);
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(form->Timer2->interval(), 1);
    EXPECT_EQ(form->Timer2->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(form->Timer3->isActive());
    EXPECT_EQ(form->Timer3->interval(), 10);

    QFileDialog* d = form->sSaveDialog1;
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->defaultSuffix(), "txt");
    EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(d->nameFilters(), QStringList{"*.txt (*.txt)"});
    // The initial file may or may not carry the "txt" default suffix.
    const QString initial = d->selectedFiles().value(0);
    EXPECT_TRUE(initial.endsWith("/Data") || initial.endsWith("/Data.txt")) << initial.toStdString();
}

TEST_F(WindowStart, HintsOnExactlyTheListedControls) {
    const QString interval = QStringLiteral("Интервал автоматической отправки в миллисекундах");
    const QString autoSend = QStringLiteral("Автоматическая отправка строки из поля ввода с заданным интервалом");
    EXPECT_EQ(form->U_Data->toolTip(), QStringLiteral("Отправка данных HEX: 00 00 ...  Отправка строки: S/s 0000.."));
    EXPECT_EQ(form->S_Data->toolTip(),
              QStringLiteral("Передача данных: \"Адрес ячейки памяти Данные\" A/a00h D/d00h Чтение данных: "
                             "\"Адрес ячейки памяти Символ чтения\" A/a00h R/r"));
    EXPECT_EQ(form->I_Data->toolTip(),
              QStringLiteral("Передача данных: \"Адрес устройства Адрес ячейки памяти Данные\" A/a00h M/m00h "
                             "D/d00h Чтение данных: \"Адрес устройства Адрес ячейки памяти Адрес устройства "
                             "Количество ячеек для чтения\" A/a00h M/m00h A/a00h R/r0"));
    EXPECT_EQ(form->S_Int->toolTip(), interval);
    EXPECT_EQ(form->I_Int->toolTip(), interval);
    EXPECT_EQ(form->S_Auto->toolTip(), autoSend);
    EXPECT_EQ(form->I_Auto->toolTip(), autoSend);
    EXPECT_EQ(form->S_Auto->toolTipDuration(), 10000);

    // Long hints wrap; their blanks stay.
    form->show();
    // A tooltip event at a point inside U_Data makes Qt show that widget's hint.
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), form->U_Data->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form->U_Data, &rest);
    EXPECT_TRUE(QToolTip::isVisible());
    // The double blank before "Отправка" must survive wrapping.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("00 00 ...  Отправка строки: S/s 0000..")))
        << QToolTip::text().toStdString();
    // Black text on the hint colour, not the colours of the page's labels.
    QWidget* box = nullptr;
    // The visible hint box is found by its class name among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) box = w;
    ASSERT_NE(box, nullptr);
    // Polishing first applies the style, so the palette checked is the one the box is drawn with.
    box->ensurePolished();
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(208, 210, 152));
    QToolTip::hideText();

    // The Memory page's address, file and Save carry hints of their own.
    const QSet<QWidget*> withHint{form->U_Data, form->S_Data, form->I_Data,    form->S_Int,  form->I_Int,
                                  form->S_Auto, form->I_Auto, form->M_Address, form->M_File, form->M_Save};
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // The save dialog's children are skipped; only the window's own controls are checked.
        if (form->sSaveDialog1->isAncestorOf(w)) continue;  // the dialog's own tool buttons
        if (!withHint.contains(w)) EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    }
}

TEST_F(WindowStart, GlobalWindowPointerLivesWithTheWindow) {
    EXPECT_EQ(Form1, form.get());
    // A page other than the first is current when the form is destroyed.
    form->sPageControl1->setCurrentIndex(2);
    form->show();
    ClearSent();
    // Destroying the form must reset the global Form1.
    form.reset();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_TRUE(Sent().empty());  // tearing the pages down is no page change
    RecreateForm();
    EXPECT_EQ(Form1, form.get());
}

}  // namespace
