#pragma once
// The operations the HID access library needs from the operating system.
// The native implementations are in device/linux (hidapi's hidraw back end)
// and device/windows (HID.DLL and the set-up library, loaded at run time);
// the simulated board (sim/SimPlatform.h) provides another. Nothing outside
// device/ calls the platform's HID functions.

#include <cstddef>
#include <string>
#include <vector>

namespace device {

// An open interface; nullptr means the open failed.
using HidHandle = void*;

// Vendor and product IDs of the adapter board.
inline constexpr unsigned short BoardVendorId = 0x16C0;
inline constexpr unsigned short BoardProductId = 0x05DC;

// Changes to the set of HID interfaces, as a platform that watches them saw
// them since it was last asked.
struct DeviceChanges {
    bool added = false;                // an interface appeared
    std::vector<std::string> removed;  // paths of interfaces that went away, in order
    // Some changes were lost (the monitor's queue overflowed, or it failed):
    // any device may have gone and come back, so nothing known holds.
    bool lost = false;
    bool Any() const { return added || lost || !removed.empty(); }
};

class HidPlatform {
public:
    virtual ~HidPlatform() = default;

    // Paths of every HID interface present, in enumeration order. An
    // interface whose path could not be read is listed with an empty path,
    // so the size of the result is the number of interfaces examined.
    virtual std::vector<std::string> ListInterfaces() = 0;

    // Whether the interface at this path (as listed by the last
    // ListInterfaces) carries the board's vendor and product IDs.
    virtual bool CarriesBoardIds(const std::string& path) = 0;

    // Opens an interface for feature-report exchange (read access, not
    // shared, existing only). Returns nullptr on failure.
    virtual HidHandle Open(const std::string& path) = 0;

    // The USB strings as wide text into a caller's buffer of bufferBytes
    // bytes, terminated when it fits. Returns the platform's result.
    virtual bool ManufacturerString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) = 0;
    virtual bool ProductString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) = 0;

    // One feature report; report[0] is the report ID.
    virtual bool SetFeature(HidHandle h, const unsigned char* report, std::size_t length) = 0;
    virtual bool GetFeature(HidHandle h, unsigned char* report, std::size_t length) = 0;

    virtual void Close(HidHandle h) = 0;

    // Whether TakeDeviceChanges reports every interface that appears or goes
    // away. A platform that does not watch answers false, and the lookup asks
    // StillPresent instead.
    virtual bool WatchesDevices() { return false; }

    // The changes seen since the last call, gathered without blocking.
    virtual DeviceChanges TakeDeviceChanges() { return {}; }

    // Whether the interface at this path is still present, found out without
    // listing every interface and without opening it. False when the
    // platform cannot tell cheaply: the lookup then lists the interfaces.
    virtual bool StillPresent(const std::string& /*path*/) { return false; }

    // Why the last Open failed, in words for a person ("permission denied"),
    // or empty when the platform cannot tell.
    virtual std::string LastOpenError() const { return {}; }

    // Why the last SetFeature or GetFeature failed, in the system's words
    // ("No such device"), or empty when the platform cannot tell.
    virtual std::string LastExchangeError() const { return {}; }
};

}  // namespace device
