#pragma once
// A main window on the simulated board, with fresh shared state, the error
// box and the save dialog answered by the test. Timer handlers are called
// directly by tests instead of waiting for ticks.

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Record.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"
#include "ui/Unit1.h"

class QPushButton;

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window (FormCreate runs). SetUp calls it; tests that need
    // to change the platform first call RecreateForm() afterwards.
    void RecreateForm();

    // Runs Timer1Timer twice so the board counts as present: "Device
    // Connected", U_Apply, S_Apply and I_Start enabled.
    void ConnectBoard();

    // A real mouse click (disabled buttons ignore it, as for a user).
    void Click(QPushButton* button);

    // Records the board received since the last ClearSent().
    const std::vector<dataexchange_t>& Sent() const { return board->Written(); }
    void ClearSent() { board->ClearWritten(); }

    std::shared_ptr<sim::SimPlatform> platform;
    std::shared_ptr<sim::SimBoard> board;
    std::size_t boardIndex = 0;
    std::unique_ptr<TForm1> form;

    // Messages the standard error box would have shown.
    QStringList errors;
    // Texts the standard warning box would have shown.
    QStringList warnings;
    // The questions asked (AskQuestion's text) and the answers given, in
    // turn; with none left the first answer is taken.
    QStringList questions;
    std::vector<bool> answers;
    // What the save dialog answers next (empty: cancel), and how often it was asked.
    QString nextSaveFileName;
    int saveDialogCalls = 0;
};
