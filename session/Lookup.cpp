/*
 * Finds the board on a device object, and lists every interface the object enumerates, marking the
 * board and saying why others would not open. FindBoard turns the exchange guard on before
 * looking, so later records reach only the board it identified. Neither function sends a record.
 */
#include "session/Lookup.h"

#include <optional>
#include <utility>

#include "device/BoardAccess.h"
#include "device/FindDevice.h"

namespace session {

BoardNotFound::BoardNotFound(std::string hint) : std::runtime_error("no board found"), hint_(std::move(hint)) {}

std::string FindBoard(HIDLibrary<dataexchange_t>& lib) {
    // Guarding comes first so that no exchange can reach a device other than the one FindDevice
    // settles on.
    lib.GuardExchanges(true);
    if (!FindDevice(lib)) throw BoardNotFound(BoardAccessHint(lib));
    return lib.CurrentPath;
}

bool DeviceList::BoardFound() const {
    for (const DeviceEntry& e : entries)
        if (e.board) return true;
    return false;
}

DeviceList ListDevices(HIDLibrary<dataexchange_t>& lib) {
    DeviceList list;
    list.examined = lib.Enumerate();
    const std::string identity = DeviceIdentity();
    bool board = false;
    for (const std::string& path : lib.DevicePaths) {
        DeviceEntry e;
        e.path = path;
        e.description = lib.DeviceNames[path];
        // Only the first entry whose name matches the identity is the board. A later one with the
        // same name is treated like any other device and checked for opening.
        e.board = !board && e.description == identity;
        board = board || e.board;
        if (!e.board) {
            if (const std::optional<std::string> why = WhyUnopened(lib, path)) {
                e.opens = false;
                e.reason = *why;
                // A device that will not open shows only its reason, not a name.
                e.description.clear();
            }
        }
        list.entries.push_back(std::move(e));
    }
    return list;
}

}  // namespace session
