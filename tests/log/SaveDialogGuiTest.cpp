// Save through the real dialog sSaveDialog1 (no test seam): the dialog
// offers "Data", adds the ".txt" suffix, asks before a second save replaces
// the file of the same name, and leaves no completion list on screen.

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include "log/TransferList.h"
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FormFixture.h"

namespace {

// Answers the next modal save dialog by typing `name` and accepting it;
// records what the dialog offered, and answers any other modal window (an
// overwrite question) with Yes when `replace`, else with No, and then cancels
// the dialog.
class DialogAnswerer {
public:
    explicit DialogAnswerer(QString name, bool replace = true) : name_(std::move(name)), replace_(replace) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    QString offered;
    bool otherModalShown = false;
    QString question;

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (++ticks_ > 1000) {  // watchdog: never hang the test run
            if (modal) static_cast<QDialog*>(modal)->reject();
            return;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (declined_) {
                dialog->reject();
                return;
            }
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) return;
            if (typed_) return;  // accepted already, a question may follow
            typed_ = true;
            offered = edit->text();
            // A bare name is typed as a user would, so the name field's
            // completion list opens on a matching file.
            if (QFileInfo(name_).isAbsolute()) {
                edit->setText(name_);
            } else {
                edit->clear();
                QTest::keyClicks(edit, name_);
            }
            // Accepted from a later event, so a question the dialog may ask
            // meanwhile is still answered by this poller.
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            otherModalShown = true;
            question = box->text();
            if (QAbstractButton* answer = box->button(replace_ ? QMessageBox::Yes : QMessageBox::No)) {
                declined_ = !replace_;
                typed_ = replace_;
                answer->click();
            } else {
                box->reject();
            }
        }
    }

    QString name_;
    bool replace_;
    bool typed_ = false;
    bool declined_ = false;
    QTimer timer_;
    int ticks_ = 0;
};

TEST_F(FormFixture, SaveAsksWithTheRealDialogWhenNoSeamIsSet) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    form->AskSaveFileName = nullptr;
    form->U_Trans->addLine("00 11");

    const QString chosen = dir.filePath("session");
    {
        DialogAnswerer answer(chosen);
        form->Guarded([&] { form->U_SaveClick(); });
        EXPECT_EQ(answer.offered, "Data");
        EXPECT_FALSE(answer.otherModalShown);
    }
    const QString written = chosen + ".txt";
    ASSERT_TRUE(QFileInfo::exists(written));
    const auto firstSize = QFileInfo(written).size();

    // A second save to the same name asks first; No keeps the older file.
    form->U_Trans->clear();
    {
        DialogAnswerer answer("session", false);
        form->Guarded([&] { form->U_SaveClick(); });
        EXPECT_EQ(answer.offered, "session.txt");
        EXPECT_TRUE(answer.otherModalShown);
        EXPECT_TRUE(answer.question.contains("already exists")) << answer.question.toStdString();
    }
    EXPECT_EQ(QFileInfo(written).size(), firstSize);
    {
        DialogAnswerer answer("session");
        form->Guarded([&] { form->U_SaveClick(); });
        // The dialog offers the name chosen last time.
        EXPECT_EQ(answer.offered, "session.txt");
        EXPECT_TRUE(answer.otherModalShown);
    }
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("USART   "));
    EXPECT_TRUE(bytes.endsWith("\n\n***Transmitted***\n\n***Recieved***\n\nEND\r\n")) << bytes.toStdString();
    EXPECT_LT(bytes.size(), firstSize);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    // The name typed matched an existing file: its completion list closed
    // with the dialog.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(window->isVisible() && window->windowType() == Qt::Popup) << window->metaObject()->className();
    }
}

}  // namespace
