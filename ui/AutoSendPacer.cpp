// Timer3: presses the SPI or the I2C Send button in software at each tick.

#include "ChannelState.h"
#include "Unit1.h"
#include "ui/SharedPageControls.h"

void TForm1::Timer3Timer() {
    if (MemoryJobRunning()) return;  // the job holds the bus
    // Armed with an interval of 0 or below: such a timer never fires.
    if (AutoSendTimerIdle(Timer3)) return;
    // A value asked for is still on its way: this tick's send goes out once
    // it is in (ui/HeldSends.cpp).
    if (HoldSend(HeldSendKind::Paced)) return;
    // Each page's Auto send repeats its own page's line only: the SPI page
    // running as slave shares ActiveChannel 3 with the I2C page, and must
    // never send the I2C line.
    const QPushButton* owner = AutoSendOwner(Timer3);
    try {
        if (ActiveChannel == Channel::SpiMaster && owner != I_Auto) S_SendClick();
        // Read again: a send on the SPI page leaves 2 or 0, never 3.
        if (ActiveChannel == Channel::I2c && owner != S_Auto) I_SendClick();
    } catch (...) {
        // A line that fails would fail again at every tick and stack up error
        // boxes; auto-send goes off, then the one error reaches the guard.
        SwitchAutoSendOff(Timer3, ActiveChannel == Channel::I2c ? I_Auto : S_Auto);
        throw;
    }
}
