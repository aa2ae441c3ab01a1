#include "FindDevice.h"

#include "HidLib.h"

std::string DeviceIdentity() {
    std::string identity;
    identity += ManufacturerText;
    identity += ' ';
    identity += ProductText;
    return identity;
}

bool FindDevice(HIDLibrary<dataexchange_t>& lib) {
    const std::string identity = DeviceIdentity();
    const int n = lib.Enumerate();
    for (int i = 0; i < n; ++i) {
        // Indices past the list make SelectDevice enumerate again; once one
        // of them has done so and still found nothing, the rest would only
        // repeat that enumeration, so the walk ends there.
        const bool pastEnd = static_cast<std::size_t>(i) >= lib.DevicePaths.size();
        if (!lib.SelectDevice(static_cast<unsigned>(i))) {
            if (pastEnd) return false;
            continue;
        }
        if (lib.DeviceName() == identity) return true;
    }
    return false;
}

bool FindDevice() { return FindDevice(HidLib); }
