#pragma once
// The work of one receive-poller tick on the USART, without the window: the
// board lookup, one read and, when a value is waiting, its acknowledgement.
// The same calls in the same order as the poller makes them, so the cost
// measured here is the device part of every 1 ms tick.

#include "device/HIDLibrary.h"
#include "core/Record.h"

namespace bench {

// Returns whether a value was taken (and acknowledged).
bool PollerTick(HIDLibrary<dataexchange_t>& lib, dataexchange_t& record);

}  // namespace bench
