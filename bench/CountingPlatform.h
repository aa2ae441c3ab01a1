#pragma once
// A HID platform that passes every call on to another one and counts the
// enumerations and device opens, so a lookup's platform work can be shown on
// any platform (the simulated one has its own counters; hidapi has none).

#include <cstddef>
#include <memory>

#include "device/HidPlatform.h"

namespace bench {

class CountingPlatform : public device::HidPlatform {
public:
    explicit CountingPlatform(std::shared_ptr<device::HidPlatform> inner) : inner_(std::move(inner)) {}

    std::size_t Enumerations() const { return enumerations_; }
    std::size_t Opens() const { return opens_; }
    void ResetCounters() { enumerations_ = opens_ = 0; }

    std::vector<std::string> ListInterfaces() override;
    bool CarriesBoardIds(const std::string& path) override;
    device::HidHandle Open(const std::string& path) override;
    bool ManufacturerString(device::HidHandle h, wchar_t* buffer, std::size_t bufferBytes) override;
    bool ProductString(device::HidHandle h, wchar_t* buffer, std::size_t bufferBytes) override;
    bool SetFeature(device::HidHandle h, const unsigned char* report, std::size_t length) override;
    bool GetFeature(device::HidHandle h, unsigned char* report, std::size_t length) override;
    void Close(device::HidHandle h) override;
    std::string LastOpenError() const override { return inner_->LastOpenError(); }
    bool WatchesDevices() override { return inner_->WatchesDevices(); }
    device::DeviceChanges TakeDeviceChanges() override { return inner_->TakeDeviceChanges(); }
    bool StillPresent(const std::string& path) override { return inner_->StillPresent(path); }

private:
    std::shared_ptr<device::HidPlatform> inner_;
    std::size_t enumerations_ = 0;
    std::size_t opens_ = 0;
};

}  // namespace bench
