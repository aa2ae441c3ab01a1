// Save through the real dialog sSaveDialog1 (no test seam): the dialog
// offers "Data", adds the ".txt" suffix, and a second save to the same name
// replaces the file without an overwrite question.

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "FormFixture.h"

namespace {

// Answers the next modal save dialog by typing `name` and accepting it;
// records what the dialog offered, and any other modal window (an overwrite
// question) that shows up instead.
class DialogAnswerer {
public:
    explicit DialogAnswerer(QString name) : name_(std::move(name)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    QString offered;
    bool otherModalShown = false;

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (++ticks_ > 1000) {  // watchdog: never hang the test run
            if (modal) static_cast<QDialog*>(modal)->reject();
            return;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) return;
            offered = edit->text();
            edit->setText(name_);
            // Accepted from a later event, so a question the dialog may ask
            // meanwhile is still answered by this poller.
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            otherModalShown = true;
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->reject();
        }
    }

    QString name_;
    QTimer timer_;
    int ticks_ = 0;
};

TEST_F(FormFixture, SaveAsksWithTheRealDialogWhenNoSeamIsSet) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    form->AskSaveFileName = nullptr;
    form->U_Trans->addItem("00 11");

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

    form->U_Trans->clear();
    {
        DialogAnswerer answer(written);
        form->Guarded([&] { form->U_SaveClick(); });
        // The dialog offers the name chosen last time.
        EXPECT_EQ(answer.offered, "session.txt");
        EXPECT_FALSE(answer.otherModalShown);
    }
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("USART   "));
    EXPECT_TRUE(bytes.endsWith("\n\n***Transmitted***\n\n***Recieved***\n\nEND\r\n")) << bytes.toStdString();
    EXPECT_LT(bytes.size(), firstSize);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

}  // namespace
