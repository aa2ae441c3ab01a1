#pragma once
// The HID platform on Linux: hidraw nodes listed and described from sysfs
// through libudev, opened and exchanged with through hidapi's hidraw backend.
// An interface carries the board's IDs when its HID device reports vendor
// 0x16C0 and product 0x05DC.
//
// Device changes come from a libudev monitor on the hidraw subsystem (udev's
// own events, so a node is announced once its rules have run); when there is
// no monitor, or no udevd to feed it, the platform reports that it does not
// watch and answers StillPresent from sysfs instead.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device/HidPlatform.h"

struct udev;
struct udev_monitor;

namespace device {

class HidapiPlatform : public HidPlatform {
public:
    HidapiPlatform();
    ~HidapiPlatform() override;

    HidapiPlatform(const HidapiPlatform&) = delete;
    HidapiPlatform& operator=(const HidapiPlatform&) = delete;

    // One entry per device node.
    std::vector<std::string> ListInterfaces() override;
    bool CarriesBoardIds(const std::string& path) override;
    HidHandle Open(const std::string& path) override;
    bool ManufacturerString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) override;
    bool ProductString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) override;
    bool SetFeature(HidHandle h, const unsigned char* report, std::size_t length) override;
    bool GetFeature(HidHandle h, unsigned char* report, std::size_t length) override;
    void Close(HidHandle h) override;
    std::string LastOpenError() const override { return lastOpenError_; }
    std::string LastExchangeError() const override { return lastExchangeError_; }
    bool WatchesDevices() override { return monitor_ != nullptr; }
    DeviceChanges TakeDeviceChanges() override;
    // The node still leads to the device it led to when last listed.
    bool StillPresent(const std::string& path) override;

private:
    void OpenMonitor();
    bool DeviceString(HidHandle h, bool manufacturer, wchar_t* buffer, std::size_t bufferBytes);

    // Vendor and product of each path seen by the last ListInterfaces.
    std::map<std::string, std::pair<unsigned short, unsigned short>> ids_;
    // The resolved sysfs device of each listed node with the board's IDs.
    std::map<std::string, std::string> sysfs_;
    std::string lastOpenError_;
    std::string lastExchangeError_;
    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
};

// Why an open failed, in English whatever the process locale, for the error
// number the system gave; names the remedy where there is one.
std::string OpenErrorText(int errorNumber);
// Why a feature report failed: the system's words for errno, in English; empty
// for 0 (no reason given).
std::string ExchangeErrorText(int errorNumber);
// The system's words for an errno value, in English, starting in lower case.
std::string SystemErrorText(int errorNumber);

}  // namespace device
