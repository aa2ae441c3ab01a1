#pragma once
// HID access: lists the HID interfaces present, keeps those carrying the
// board's IDs with a description of each, selects one, and exchanges one
// record with it per call as an 11-byte feature report (report ID 0, then the
// record). Every exchange opens and closes the device; no handle is kept.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HidPlatform.h"
#include "NarrowText.h"
#include "NativePlatform.h"

template <typename T>
class HIDLibrary {
public:
    static constexpr std::size_t ReportLength = sizeof(T) + 1;
    static constexpr std::size_t WideBufferBytes = 500;

    // Called after every SendRecord ('W') and ReceiveRecord ('R') with the
    // record as it stands after the call and the call's result.
    using ExchangeObserver = std::function<void(char direction, const T& record, bool ok)>;

    HIDLibrary() : HIDLibrary(device::MakeNativePlatform()) {}
    explicit HIDLibrary(std::shared_ptr<device::HidPlatform> platform) : platform_(std::move(platform)) {}

    ~HIDLibrary() {
        CurrentPath.clear();
        DeviceNames.clear();
        DevicePaths.clear();
    }

    HIDLibrary(const HIDLibrary&) = delete;
    HIDLibrary& operator=(const HIDLibrary&) = delete;

    // Replaces the platform (the simulated board, a test double) and forgets
    // everything learnt from the previous one.
    void UsePlatform(std::shared_ptr<device::HidPlatform> platform) {
        platform_ = std::move(platform);
        CurrentPath.clear();
        DeviceNames.clear();
        DevicePaths.clear();
    }
    device::HidPlatform& Platform() { return *platform_; }

    void SetExchangeObserver(ExchangeObserver observer) { observer_ = std::move(observer); }

    // Rebuilds DevicePaths; returns the number of HID interfaces examined,
    // matching or not (an upper bound for indices, not the list's length).
    int Enumerate() {
        DevicePaths.clear();
        const std::vector<std::string> all = platform_->ListInterfaces();
        for (const std::string& path : all) {
            if (path.empty() || !platform_->CarriesBoardIds(path)) continue;
            DeviceNames[path] = Describe(path);
            DevicePaths.push_back(path);
        }
        return static_cast<int>(all.size());
    }

    bool SelectDevice(unsigned index) {
        // "fewer than index + 1 entries", written so index + 1 can't wrap.
        if (index >= DevicePaths.size()) {
            Enumerate();
            if (index >= DevicePaths.size()) return false;
        }
        CurrentPath = DevicePaths[index];
        return true;
    }

    std::string DeviceName() { return DeviceNames[CurrentPath]; }

    bool SendRecord(const T* record) {
        bool ok = false;
        if (device::HidHandle h = platform_->Open(CurrentPath)) {
            unsigned char report[ReportLength] = {};
            std::memcpy(report + 1, record, sizeof(T));
            ok = platform_->SetFeature(h, report, ReportLength);
            platform_->Close(h);
        }
        if (observer_) observer_('W', *record, ok);
        return ok;
    }

    bool ReceiveRecord(T* record) {
        unsigned char report[ReportLength] = {};
        bool ok = false;
        if (device::HidHandle h = platform_->Open(CurrentPath)) {
            ok = platform_->GetFeature(h, report, ReportLength);
            std::memcpy(record, report + 1, sizeof(T));
            platform_->Close(h);
        }
        if (observer_) observer_('R', *record, ok);
        return ok;
    }

    std::vector<std::string> DevicePaths;
    std::map<std::string, std::string> DeviceNames;
    std::string CurrentPath;

private:
    // "manufacturer product", the manufacturer alone when it has two
    // characters or fewer, or "Unknown device" when the device won't open.
    std::string Describe(const std::string& path) {
        device::HidHandle h = platform_->Open(path);
        if (!h) return "Unknown device";
        wchar_t wide[WideBufferBytes / sizeof(wchar_t)] = {};
        platform_->ManufacturerString(h, wide, sizeof wide);
        std::string text = device::NarrowText(wide, sizeof wide / sizeof wide[0]);
        if (text.size() > 2) {
            text += ' ';
            std::fill(std::begin(wide), std::end(wide), L'\0');
            platform_->ProductString(h, wide, sizeof wide);
            text += device::NarrowText(wide, sizeof wide / sizeof wide[0]);
        }
        platform_->Close(h);
        return text;
    }

    std::shared_ptr<device::HidPlatform> platform_;
    ExchangeObserver observer_;
};
