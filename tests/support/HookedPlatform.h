#pragma once
// A HID platform that passes every call on to another and runs a hook before
// each feature report, so that a test can unplug the board at a given point
// of a poller tick (before its read, before its acknowledgement) on the
// simulated platform or the real one.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/HidPlatform.h"

// Where in the window's cycle a test takes the board away.
enum class UnplugPoint {
    BetweenPollerTicks,
    BeforeThePollersRead,
    BeforeThePollersAcknowledgement,
    AtAMonitorTick,
    AtASend,
};

inline const char* UnplugPointName(UnplugPoint p) {
    switch (p) {
        case UnplugPoint::BetweenPollerTicks: return "between poller ticks";
        case UnplugPoint::BeforeThePollersRead: return "before the poller's read";
        case UnplugPoint::BeforeThePollersAcknowledgement: return "before the poller's acknowledgement";
        case UnplugPoint::AtAMonitorTick: return "at a monitor tick";
        case UnplugPoint::AtASend: return "at a send";
    }
    return "";
}

class HookedPlatform : public device::HidPlatform {
public:
    explicit HookedPlatform(std::shared_ptr<device::HidPlatform> inner) : inner_(std::move(inner)) {}
    // 'W' before a set-feature report, 'R' before a get-feature report.
    std::function<void(char direction)> beforeReport;

    std::vector<std::string> ListInterfaces() override { return inner_->ListInterfaces(); }
    bool CarriesBoardIds(const std::string& path) override { return inner_->CarriesBoardIds(path); }
    device::HidHandle Open(const std::string& path) override { return inner_->Open(path); }
    bool ManufacturerString(device::HidHandle h, wchar_t* b, std::size_t n) override {
        return inner_->ManufacturerString(h, b, n);
    }
    bool ProductString(device::HidHandle h, wchar_t* b, std::size_t n) override {
        return inner_->ProductString(h, b, n);
    }
    bool SetFeature(device::HidHandle h, const unsigned char* r, std::size_t n) override {
        if (beforeReport) beforeReport('W');
        return inner_->SetFeature(h, r, n);
    }
    bool GetFeature(device::HidHandle h, unsigned char* r, std::size_t n) override {
        if (beforeReport) beforeReport('R');
        return inner_->GetFeature(h, r, n);
    }
    void Close(device::HidHandle h) override { inner_->Close(h); }
    bool WatchesDevices() override { return inner_->WatchesDevices(); }
    device::DeviceChanges TakeDeviceChanges() override { return inner_->TakeDeviceChanges(); }
    bool StillPresent(const std::string& path) override { return inner_->StillPresent(path); }
    std::string LastOpenError() const override { return inner_->LastOpenError(); }

private:
    std::shared_ptr<device::HidPlatform> inner_;
};
