/*
 * One device tick: find the board, read one record, and acknowledge any waiting value.
 */
#include "PollerTick.h"

#include "device/FindDevice.h"
#include "core/Messages.h"

namespace bench {

bool PollerTick(HIDLibrary<dataexchange_t>& lib, dataexchange_t& record) {
    if (!FindDevice(lib)) return false;
    lib.ReceiveRecord(&record);
    // A zero in byte 9 means nothing was taken.
    if (record[9] == 0) return false;
    msg::UsartAck(record);
    lib.SendRecord(&record);
    return true;
}

}  // namespace bench
