// The tool tip of status panel 2 in the running window, on the simulated
// board: present but not openable, then opened, then gone.

#include <QLabel>
#include <QPushButton>

#include "FormFixture.h"
#include "device/HidLib.h"

namespace {

class BoardAccessHintTest : public FormFixture {
protected:
    QString Tip() const { return form->StatusPanels.at(2)->toolTip(); }
};

const QString LockedHint = QStringLiteral(
    "A device with the board's IDs (/dev/hidraw1) cannot be opened: "
    "permission denied: install the udev rule, see README");

TEST_F(BoardAccessHintTest, SaysWhyTheBoardCannotBeOpenedUntilItCan) {
    // Locked from the start: the window's lookup cannot identify it.
    platform->Interface(boardIndex).openable = false;
    platform->Interface(boardIndex).openError = "permission denied: install the udev rule, see README";
    HidLib.UsePlatform(platform);
    RecreateForm();
    ClearSent();
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), QStringLiteral("No Device"));
    EXPECT_EQ(Tip(), LockedHint);
    EXPECT_FALSE(form->U_Apply->isEnabled());
    EXPECT_TRUE(Sent().empty());

    // The user installed the rule and replugged: the lookup of the next tick
    // finds the board, which shows at once, and the tip goes.
    platform->Unplug(boardIndex);
    platform->Interface(boardIndex).openable = true;
    platform->Replug(boardIndex);
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), QStringLiteral("Device Connected"));
    EXPECT_EQ(Tip(), QString());
}

TEST_F(BoardAccessHintTest, NothingToSayWhenTheBoardIsSimplyAbsent) {
    ConnectBoard();
    EXPECT_EQ(form->PanelText(2), QStringLiteral("Device Connected"));
    platform->Unplug(boardIndex);
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(form->PanelText(2), QStringLiteral("No Device"));
    EXPECT_EQ(Tip(), QString());
}

}  // namespace
