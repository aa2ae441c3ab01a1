// The error guard around every handler and the standard error box.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

#include "FormFixture.h"
#include "ui/ChannelState.h"
#include "core/PlatformError.h"

namespace {

using ErrorGuard = FormFixture;

// Guarded catches the throw partway through the lambda. Whatever was set before the throw stays
// set, the rest never runs, and the message is added to errors.
TEST_F(ErrorGuard, ThrowingHandlerKeepsItsChangesAndReportsTheMessage) {
    bool after = false;
    form->Guarded([&] {
        ActiveChannel = 1;
        form->SetPanelText(3, "USART STARTED");
        throw PlatformError::InvalidInteger("96OO");
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(ActiveChannel, 1);
    EXPECT_EQ(form->PanelText(3), "USART STARTED");
    EXPECT_EQ(errors, QStringList{"'96OO' is not a valid integer value"});
}

// A std exception shows its what() text and a thrown int shows an empty message. A lambda that
// throws nothing adds no entry, so only two entries are expected.
TEST_F(ErrorGuard, AnyThrownThingIsShownAndTheProgramGoesOn) {
    form->Guarded([] { throw std::out_of_range("Range check error"); });
    form->Guarded([] { throw 42; });
    form->Guarded([] {});
    EXPECT_EQ(errors, (QStringList{"Range check error", ""}));
}

// Answers the next real message box: records it and presses OK. Polls,
// since the box opens inside the guarded call.
struct BoxAnswer {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    bool seen = false;
};

// The box is modal, so form.Guarded only returns once it is closed. The 10 ms timer keeps firing
// inside the box's own event loop, and there it finds the box and presses OK.
BoxAnswer ShowRealBox(TForm1& form, const std::function<void()>& handler) {
    BoxAnswer answer;
    QTimer poll;
    poll.setInterval(10);
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // qobject_cast yields null when no modal widget is open, or when the open one is not a
        // QMessageBox.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answer.seen = true;
            answer.title = box->windowTitle();
            answer.text = box->text();
            answer.icon = box->icon();
            answer.format = box->textFormat();
            // Pressing OK ends the box's loop, which lets Guarded return.
            box->button(QMessageBox::Ok)->click();
            poll.stop();
        } else if (++waited > 1000) {  // ten seconds: give up rather than hang
            poll.stop();
        }
    });
    poll.start();
    form.Guarded(handler);
    poll.stop();
    return answer;
}

TEST_F(ErrorGuard, RealErrorBoxAppliesTheFullStopRule) {
    // Clearing the hook lets Guarded show a real QMessageBox instead of recording the message.
    form->ShowErrorBox = nullptr;
    // Stopped so that no monitor tick runs inside the box's modal loop.
    form->Timer1->stop();
    const std::pair<const char*, const char*> cases[] = {
        {"Division by zero", "Division by zero."},
        {"Ends in a full stop.", "Ends in a full stop."},
        {"Ends in a blank ", "Ends in a blank "},
        // Typed text in a message is shown as typed, never read as markup.
        {"'<b>12</b>' is not a valid integer value", "'<b>12</b>' is not a valid integer value."},
    };
    for (const auto& [message, shown] : cases) {
        const std::string text = message;
        const BoxAnswer a = ShowRealBox(*form, [text] { throw PlatformError(text); });
        ASSERT_TRUE(a.seen) << message;
        EXPECT_EQ(a.title, "Velquor");
        EXPECT_EQ(a.text, QString::fromLatin1(shown));
        EXPECT_EQ(a.icon, QMessageBox::Critical);
        // Plain text keeps '<b>' from being read as markup.
        EXPECT_EQ(a.format, Qt::PlainText) << message;
    }
}

}  // namespace
