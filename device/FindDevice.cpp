#include "FindDevice.h"

#include "HidLib.h"

std::string DeviceIdentity() {
    std::string identity;
    identity += ManufacturerText;
    identity += ' ';
    identity += ProductText;
    return identity;
}

namespace {

// The walk over the listed devices.
bool Walk(HIDLibrary<dataexchange_t>& lib) {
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

}  // namespace

bool FindDevice(HIDLibrary<dataexchange_t>& lib) {
    lib.TakeDeviceChanges();
    bool list = lib.ChangedSinceListing();
    if (lib.Identified() && !list) {
        device::HidPlatform& platform = lib.Platform();
        if (platform.WatchesDevices() || platform.StillPresent(lib.CurrentPath)) return true;
        // Gone, or the platform can't tell: whatever the walk finds now is a
        // new plug-in as far as anyone can know.
        lib.ForgetIdentified();
        list = true;
    }
    if (!list && lib.Missed() && lib.Now() - lib.MissedAt() < RelistPause) return false;
    const bool found = Walk(lib);
    if (found) lib.MarkIdentified();
    else lib.MarkMissed();
    return found;
}

bool FindDevice() { return FindDevice(HidLib); }
