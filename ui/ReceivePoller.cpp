// Timer2 (1 ms): fetches one record per tick and hands it to the branch of the
// bus the window is serving; that branch shows the value and acknowledges it.

#include <QTimer>

#include "ChannelState.h"
#include "Exchange.h"
#include "Unit1.h"
#include "device/HidLib.h"
#include "core/BusSequences.h"
#include "core/Messages.h"

void TForm1::Timer2Timer() {
    if (MemoryJobRunning()) return;  // the job holds the bus
    // A board that went away, even for a moment, has lost its settings:
    // the lookup then leaves every bus stopped and the poller off.
    if (LookUpBoard() != BoardLookup::Same) return;
    // A failed read brought no reply: whatever byte 9 the record still holds
    // (1 right after a read request) is no value, so the tick goes on as for
    // an empty reply.
    if (!HidLib.ReceiveRecord(&Exchange)) msg::ClearFlag(Exchange);
    switch (ActiveChannel) {
        case Channel::Usart: UsartReceiveTick(); break;
        case Channel::SpiMaster: SpiReceiveTick(seq::SpiAckFor::Master); break;
        // The same value as Channel::I2c: the poller serves it as the slave
        // (the I2C page reads its bytes in its own Send).
        case Channel::SpiSlave: SpiReceiveTick(seq::SpiAckFor::Slave); break;
        default: break;
    }
}
