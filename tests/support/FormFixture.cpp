/*
 * Builds each test's window on a simulated platform holding one foreign device and one board, and
 * routes the window's dialogs to fields the test sets and reads. SetUp clears shared channel and
 * exchange state, installs the platform in HidLib, then creates the form. TearDown destroys the
 * form before swapping in an empty platform and clearing state again.
 */
#include "FormFixture.h"

#include <QPushButton>
#include <QTest>

#include "device/HidLib.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"

void FormFixture::SetUp() {
    ResetChannelState();
    ResetExchange();
    platform = std::make_shared<sim::SimPlatform>();
    // A device with other IDs comes before the board's node, so the board is not the only
    // interface listed.
    platform->AddForeign("/dev/hidraw0", 0x046D, 0xC52B);
    board = std::make_shared<sim::SimBoard>();
    boardIndex = platform->AddBoard(board, "/dev/hidraw1");
    HidLib.UsePlatform(platform);
    RecreateForm();
}

void FormFixture::RecreateForm() {
    // The old window is destroyed before the new one is constructed; without the reset,
    // make_unique would build the new one first.
    form.reset();
    form = std::make_unique<TForm1>();
    form->ShowErrorBox = [this](const QString& message) { errors << message; };
    form->ShowWarningBox = [this](const QString& text) { warnings << text; };
    form->AskSaveFileName = [this]() {
        ++saveDialogCalls;
        return nextSaveFileName;
    };
    form->AskQuestion = [this](const QString& text, const QString&, const QString&) {
        questions << text;
        // With the queue empty, every question is answered yes.
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    // The Memory page's file dialogs answer alike (never a real dialog).
    form->AskMemoryFileName = [this](bool) {
        ++saveDialogCalls;
        return nextSaveFileName;
    };
}

void FormFixture::TearDown() {
    form.reset();
    HidLib.UsePlatform(std::make_shared<sim::SimPlatform>());
    ResetChannelState();
    ResetExchange();
}

void FormFixture::ConnectBoard() {
    form->Timer1Timer();
    form->Timer1Timer();
}

void FormFixture::Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
