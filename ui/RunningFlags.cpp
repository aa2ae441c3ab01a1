// The running flags as the window clears them without the bus's own stop,
// and what it does when it finds the board gone. A caption that still read
// "Stop" would start the bus on the next press instead of stopping it, so
// captions and enabled states follow the flags; a page whose Send is
// disabled has nothing to repeat, so its auto-send ends with it.

#include <QPushButton>
#include <QTimer>

#include "ChannelState.h"
#include "Unit1.h"
#include "device/FindDevice.h"
#include "device/HidLib.h"
#include "ui/SharedPageControls.h"

void TForm1::ClearUsartRunning() {
    UsartRunning = 0;
    U_Start->setText(QStringLiteral("Start"));
    U_Send->setEnabled(false);
}

void TForm1::ClearSpiRunning() {
    SpiRunning = 0;
    S_Apply->setText(QStringLiteral("Apply"));
    S_Auto->setEnabled(false);
    S_Send->setEnabled(false);
    EndAutoSendOf(Timer3, S_Auto);
}

void TForm1::ClearI2cRunning() {
    I2cRunning = 0;
    I_Start->setText(QStringLiteral("Start"));
    I_Auto->setEnabled(false);
    I_Send->setEnabled(false);
    EndAutoSendOf(Timer3, I_Auto);
}

TForm1::BoardLookup TForm1::LookUpBoard() {
    const bool found = FindDevice();
    const unsigned long identification = HidLib.Identifications();
    if (found && identification == boardIdentification_) return BoardLookup::Same;
    if (found) boardIdentification_ = identification;
    BoardGone();
    return found ? BoardLookup::Fresh : BoardLookup::Gone;
}

void TForm1::BoardGone() {
    ActiveChannel = Channel::Idle;
    Timer2->stop();
    ClearUsartRunning();
    // The USART must be configured again before it can start.
    U_Start->setEnabled(false);
    ClearSpiRunning();
    ClearI2cRunning();
    // Auto-send of either page, even one left on by a page change.
    if (AutoSendOn) SwitchAutoSendOff(Timer3, S_Auto);
    Timer3->stop();
    SetPanelText(Panel::Bus, QStringLiteral("STOPPED"));
}
