#pragma once
// Finding the board and listing the devices that carry its IDs, with the
// hint that says why a board that is present cannot be opened (typically the
// user lacks permission on its node).

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Record.h"
#include "device/HIDLibrary.h"

namespace session {

// The lookup found no board. what() is "no board found"; Hint() says why
// when the platform can tell, in one line for a person, else it is empty.
// velquor-cli prints the hint on a line of its own, Python after a colon.
class BoardNotFound : public std::runtime_error {
public:
    explicit BoardNotFound(std::string hint);
    const std::string& Hint() const { return hint_; }

private:
    std::string hint_;
};

// Looks the board up on lib and guards its exchanges (records go only to the
// board the lookup identified, as in the window). Returns the board's path;
// BoardNotFound otherwise. Sends nothing.
std::string FindBoard(HIDLibrary<dataexchange_t>& lib);

// One device with the board's IDs, as `velquor-cli list` and Python's
// list_devices() show it.
struct DeviceEntry {
    std::string path;
    bool board = false;       // the first whose description is the board's
    bool opens = true;        // false: it would not open
    std::string description;  // when it opens
    std::string reason;       // why not, when it does not (may be empty)
};

struct DeviceList {
    std::vector<DeviceEntry> entries;
    int examined = 0;  // HID interfaces examined, with the board's IDs or not
    bool BoardFound() const;
};

// Lists the interfaces on lib. Sends nothing.
DeviceList ListDevices(HIDLibrary<dataexchange_t>& lib);

}  // namespace session
