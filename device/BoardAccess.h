#pragma once
// Why the board can't be reached although a device with its IDs is present:
// typically the user lacks permission on the device node. Used after a
// lookup that failed, to tell the user what to do about it.

#include <optional>
#include <string>

#include "HIDLibrary.h"
#include "core/Record.h"

struct BoardAccessProblem {
    std::string path;    // the device that would not open
    std::string reason;  // the platform's words, or empty when it cannot tell
};

// Looks at the devices listed by the last enumeration on lib. When none of
// them is the board and one with the board's IDs failed to open ("Unknown
// device"), opens it once more to learn why and returns that device and the
// reason. Sends nothing to any device.
std::optional<BoardAccessProblem> FindBoardAccessProblem(HIDLibrary<dataexchange_t>& lib);

// For one device listed by the last enumeration on lib: when it would not
// open then and still does not, why (the platform's words, possibly empty);
// nothing when it was opened or opens now. Sends nothing.
std::optional<std::string> WhyUnopened(HIDLibrary<dataexchange_t>& lib, const std::string& path);

// The same as one line for a person, or empty when there is nothing to say.
std::string BoardAccessHint(HIDLibrary<dataexchange_t>& lib);
