// Sends held back while a value asked for is on its way. The board keeps one
// read value at a time: a line that went out before the poller fetched the
// value of an earlier read request would replace that value on the board. So
// a send that comes meanwhile waits here, and the SPI branch of the poller
// lets the held sends go once the last value asked for has been fetched or
// shown as "--" (the poller's own limit: the first reply without a value).

#include <QTimer>
#include <algorithm>

#include "ChannelState.h"
#include "Unit1.h"

// A value is awaited from a read request until the poller fetched it, and a
// line whose later runs have not gone out yet still asks for theirs.
bool TForm1::ValuesAwaited() const {
    const bool lineOpen = SpiValueAwaited || SpiLineNext < SpiLine.steps.size();
    return lineOpen && ActiveChannel == Channel::SpiMaster && Timer2->isActive();
}

bool TForm1::HoldSend(HeldSendKind kind, const QString& line) {
    if (!ValuesAwaited()) return false;
    // One paced send waiting is enough: it sends the line as it stands then.
    const bool pacedWaits = std::any_of(heldSends_.begin(), heldSends_.end(),
                                        [](const HeldSend& h) { return h.kind == HeldSendKind::Paced; });
    if (kind != HeldSendKind::Paced || !pacedWaits) heldSends_.push_back({kind, line});
    return true;
}

void TForm1::SendHeldLines() {
    try {
        while (!heldSends_.empty() && !ValuesAwaited()) {
            const HeldSend next = heldSends_.front();
            heldSends_.pop_front();
            switch (next.kind) {
                case HeldSendKind::SpiLine: SendSpiLine(next.line); break;
                case HeldSendKind::I2cLine: SendI2cLine(next.line); break;
                // Auto-send may have been switched off meanwhile.
                case HeldSendKind::Paced:
                    if (AutoSendOn && Timer3->isActive()) Timer3Timer();
                    break;
            }
        }
    } catch (...) {
        // A send that failed ends the queue: what came after it was meant to
        // follow it.
        heldSends_.clear();
        throw;
    }
}

void TForm1::DropHeldSends() {
    heldSends_.clear();
    SpiValueAwaited = false;
    SpiLineNext = SpiLine.steps.size();
}
