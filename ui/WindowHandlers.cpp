// The window-level handlers: creation, page change and close.

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "ChannelState.h"
#include "Exchange.h"
#include "Unit1.h"
#include "ui/SharedPageControls.h"
#include "device/HidLib.h"
#include "core/Messages.h"

// The record still holds its load-time contents, so with byte 9 set this
// is the Greeting. No reply is read: byte 9 goes back to 0, so the first
// monitor tick takes the absent branch.
void TForm1::FormCreate() {
    LookUpBoard();
    msg::Greeting(Exchange);
    HidLib.SendRecord(&Exchange);
    msg::ClearFlag(Exchange);
}

// Auto-send and the BCD base end here, and their buttons say so: a caption
// left at "Stop" or "BCD" would name a state no longer in force.
void TForm1::sPageControl1Change() {
    msg::Release(Exchange);
    HidLib.SendRecord(&Exchange);
    Timer2->stop();
    DropHeldSends();
    if (AutoSendOn) SwitchAutoSendOff(Timer3, S_Auto);
    else Timer3->stop();
    BcdView = 0;
    S_Bin->setText(QStringLiteral("BIN"));
    I_Bin->setText(QStringLiteral("BIN"));
    ActiveChannel = Channel::Idle;
    // The Memory page shows the clock's time as it is on arrival.
    if (sPageControl1->currentWidget() == sTabSheet6) MemoryClockRefresh();
}

// The timers end with the window; nothing is sent after the Release.
void TForm1::FormClose() {
    msg::Release(Exchange);
    HidLib.SendRecord(&Exchange);
}
