// The window's lookup for the handlers, and what it does when it finds the
// board gone: every bus stops, and each page shows it through its one state
// setter (ShowUsartState, ShowSpiState, ShowI2cState). A caption that still
// read "Stop" would start the bus on the next press instead of stopping it,
// so captions and enabled states follow the flags.

#include <QPushButton>
#include <QTimer>

#include "ChannelState.h"
#include "Unit1.h"
#include "device/FindDevice.h"
#include "device/HidLib.h"
#include "ui/SharedPageControls.h"

void TForm1::SetStartButton(QPushButton* button, StartButton state) {
    if (state != StartButton::Keep) button->setEnabled(state == StartButton::Enable);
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
    DropHeldSends();
    UsartRunning = 0;
    SpiRunning = 0;
    I2cRunning = 0;
    // The USART must be configured again before it can start.
    ShowUsartState(StartButton::Keep, StartButton::Disable);
    ShowSpiState();
    ShowI2cState();
    // Auto-send of either page, even one left on by a page change.
    if (AutoSendOn) SwitchAutoSendOff(Timer3, S_Auto);
    Timer3->stop();
    SetPanelText(Panel::Bus, QStringLiteral("STOPPED"));
}
