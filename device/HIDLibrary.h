#pragma once
// HID access: lists the HID interfaces present, keeps those carrying the
// board's IDs with a description of each, selects one, and exchanges one
// record with it per call as an 11-byte feature report (report ID 0, then the
// record). Unguarded, every exchange opens and closes the device; guarded,
// only the identified board is reached, through a handle kept open for it.

#include <algorithm>
#include <chrono>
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
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    HIDLibrary() : HIDLibrary(device::MakeNativePlatform()) {}
    explicit HIDLibrary(std::shared_ptr<device::HidPlatform> platform) : platform_(std::move(platform)) {}

    ~HIDLibrary() {
        CloseKept();
        CurrentPath.clear();
        DeviceNames.clear();
        DevicePaths.clear();
    }

    HIDLibrary(const HIDLibrary&) = delete;
    HIDLibrary& operator=(const HIDLibrary&) = delete;

    // Replaces the platform (the simulated board, a test double) and forgets
    // everything learnt from the previous one.
    void UsePlatform(std::shared_ptr<device::HidPlatform> platform) {
        CloseKept();
        platform_ = std::move(platform);
        CurrentPath.clear();
        DeviceNames.clear();
        DevicePaths.clear();
        identifiedPath_.clear();
        missed_ = false;
        changed_ = false;
    }
    device::HidPlatform& Platform() { return *platform_; }

    void SetExchangeObserver(ExchangeObserver observer) { observer_ = std::move(observer); }

    // When on, SendRecord and ReceiveRecord reach only an identified device
    // (see Identified); otherwise they fail without opening anything.
    void GuardExchanges(bool on) {
        if (!on) CloseKept();
        guarded_ = on;
    }
    bool ExchangesGuarded() const { return guarded_; }

    // The clock the lookup measures its pause between listings with (tests
    // hand in their own).
    void SetClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now); }
    std::chrono::steady_clock::time_point Now() const { return clock_(); }

    // --- What the lookup remembers.
    // Takes the platform's device changes: a removal of the identified path
    // forgets it and clears the selection at once; any change makes the next
    // lookup list the interfaces again.
    void TakeDeviceChanges() {
        if (!platform_->WatchesDevices()) return;
        const device::DeviceChanges changes = platform_->TakeDeviceChanges();
        if (!changes.Any()) return;
        changed_ = true;
        if (identifiedPath_.empty()) return;
        if (changes.lost) {
            // The board may have gone and come back, or its node changed hands.
            if (CurrentPath == identifiedPath_) CurrentPath.clear();
            ForgetIdentified();
            return;
        }
        for (const std::string& path : changes.removed) {
            if (path != identifiedPath_) continue;
            if (CurrentPath == identifiedPath_) CurrentPath.clear();
            ForgetIdentified();
            break;
        }
    }
    // The selected device is the one the last lookup identified, and no
    // change reported since says it went away.
    bool Identified() const { return !identifiedPath_.empty() && identifiedPath_ == CurrentPath; }
    // A lookup's outcome: the selected device is the board, or no board was
    // found (at the time the clock gives).
    void MarkIdentified() {
        if (identifiedPath_ != CurrentPath) {
            CloseKept();
            ++identifications_;
        }
        identifiedPath_ = CurrentPath;
        identifiedName_ = DeviceNames[CurrentPath];
        missed_ = false;
    }
    void ForgetIdentified() {
        CloseKept();
        identifiedPath_.clear();
    }
    void MarkMissed() {
        ForgetIdentified();
        missed_ = true;
        missedAt_ = clock_();
    }
    // How many times a board was newly identified: a lookup found one while
    // none was identified (at the first lookup, or after the last one was
    // forgotten because it went away, its node changed hands or changes were
    // lost). A board found again after it went away has lost whatever it was
    // told before, so a caller that configured it compares this count.
    unsigned long Identifications() const { return identifications_; }
    // The last lookup found no board, and when.
    bool Missed() const { return missed_; }
    std::chrono::steady_clock::time_point MissedAt() const { return missedAt_; }
    // A device change was reported since the interfaces were last listed.
    bool ChangedSinceListing() const { return changed_; }

    // Rebuilds DevicePaths; returns the number of HID interfaces examined,
    // matching or not (an upper bound for indices, not the list's length).
    int Enumerate() {
        // Changes reported before this listing are in it. A handle kept open
        // would keep a device that isn't shared from being described.
        TakeDeviceChanges();
        CloseKept();
        changed_ = false;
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
        unsigned char report[ReportLength] = {};
        std::memcpy(report + 1, record, sizeof(T));
        bool ok = false;
        const auto send = [&](device::HidHandle h) {
            return Exchanged(platform_->SetFeature(h, report, ReportLength));
        };
        if (guarded_) {
            // Only the identified board, through the handle kept for it.
            if (!Reachable()) exchangeError_ = NotIdentifiedText;
            else if (!OnKeptHandle(send, ok)) exchangeError_ = UnopenedText();
        } else if (device::HidHandle h = platform_->Open(CurrentPath)) {
            ok = send(h);
            platform_->Close(h);
        } else {
            exchangeError_ = UnopenedText();
        }
        if (observer_) observer_('W', *record, ok);
        return ok;
    }

    bool ReceiveRecord(T* record) {
        unsigned char report[ReportLength] = {};
        bool ok = false;
        if (guarded_) {
            // A device that is not ours, or won't open, leaves the record untouched.
            const auto fetch = [&](device::HidHandle h) {
                std::fill(std::begin(report), std::end(report), 0);
                return Exchanged(platform_->GetFeature(h, report, ReportLength));
            };
            if (!Reachable()) exchangeError_ = NotIdentifiedText;
            else if (OnKeptHandle(fetch, ok)) std::memcpy(record, report + 1, sizeof(T));
            else exchangeError_ = UnopenedText();
        } else if (device::HidHandle h = platform_->Open(CurrentPath)) {
            ok = Exchanged(platform_->GetFeature(h, report, ReportLength));
            std::memcpy(record, report + 1, sizeof(T));
            platform_->Close(h);
        } else {
            exchangeError_ = UnopenedText();
        }
        if (observer_) observer_('R', *record, ok);
        return ok;
    }

    // Why the last SendRecord or ReceiveRecord that failed did: the
    // system's words for the failed report, why the board could not be
    // opened, or that no board is identified. Kept until the next failure.
    const std::string& LastExchangeError() const { return exchangeError_; }

    std::vector<std::string> DevicePaths;
    std::map<std::string, std::string> DeviceNames;
    std::string CurrentPath;

private:
    static constexpr const char* NotIdentifiedText = "its device went away";

    // A report's result; a failure keeps the system's reason for it.
    bool Exchanged(bool ok) {
        if (!ok) exchangeError_ = platform_->LastExchangeError();
        return ok;
    }
    // Why the board's path would not open.
    std::string UnopenedText() const {
        const std::string why = platform_->LastOpenError();
        return why.empty() ? "it no longer opens" : "it no longer opens (" + why + ")";
    }

    // Whether an exchange may go to CurrentPath now.
    bool Reachable() {
        TakeDeviceChanges();
        if (Identified()) return true;
        CloseKept();
        return false;
    }

    // Runs one report exchange on the identified board through the handle
    // kept open for it, opening it first when there is none. A handle that
    // fails is closed; when it was kept from an earlier call the exchange is
    // tried once more on a fresh one, provided the path still leads to the
    // same plug-in of the board (the device may have gone, and hotplug events
    // may have been lost meanwhile). Returns false when no handle could be
    // had; ok is the result of the last try.
    template <typename Exchange>
    bool OnKeptHandle(Exchange&& exchange, bool& ok) {
        bool carried = kept_ != nullptr;
        for (;;) {
            if (kept_ == nullptr) {
                kept_ = OpenIdentified();
                if (kept_ == nullptr) return false;
            }
            ok = exchange(kept_);
            if (ok) return true;
            CloseKept();
            if (!carried) return true;
            carried = false;
            // A device that took the node, or the board plugged in again (it
            // has lost its settings), must not get the retry: the next lookup
            // identifies the board afresh.
            TakeDeviceChanges();
            if (!Identified()) return false;
            if (!platform_->StillPresent(CurrentPath)) {
                ForgetIdentified();
                changed_ = true;
                return false;
            }
        }
    }

    // Opens the identified board's path, provided the device behind it still
    // describes itself as the board did when it was identified: the path is
    // a name that another device may have taken since. Otherwise the board
    // is forgotten and nothing stays open.
    device::HidHandle OpenIdentified() {
        device::HidHandle h = platform_->Open(CurrentPath);
        if (h == nullptr) return nullptr;
        if (DescribeOpen(h) == identifiedName_) return h;
        platform_->Close(h);
        ForgetIdentified();
        changed_ = true;
        return nullptr;
    }

    void CloseKept() {
        if (kept_ == nullptr) return;
        platform_->Close(kept_);
        kept_ = nullptr;
    }

    // "manufacturer product", the manufacturer alone when it has two
    // characters or fewer, or "Unknown device" when the device won't open.
    std::string Describe(const std::string& path) {
        device::HidHandle h = platform_->Open(path);
        if (!h) return "Unknown device";
        std::string text = DescribeOpen(h);
        platform_->Close(h);
        return text;
    }
    std::string DescribeOpen(device::HidHandle h) {
        wchar_t wide[WideBufferBytes / sizeof(wchar_t)] = {};
        platform_->ManufacturerString(h, wide, sizeof wide);
        std::string text = device::NarrowText(wide, sizeof wide / sizeof wide[0]);
        if (text.size() > 2) {
            text += ' ';
            std::fill(std::begin(wide), std::end(wide), L'\0');
            platform_->ProductString(h, wide, sizeof wide);
            text += device::NarrowText(wide, sizeof wide / sizeof wide[0]);
        }
        return text;
    }

    std::shared_ptr<device::HidPlatform> platform_;
    ExchangeObserver observer_;
    Clock clock_ = &std::chrono::steady_clock::now;
    bool guarded_ = false;
    std::string identifiedPath_;
    std::string identifiedName_;  // its description when it was identified
    unsigned long identifications_ = 0;
    // With exchanges guarded: the identified board, open between exchanges.
    device::HidHandle kept_ = nullptr;
    bool missed_ = false;
    bool changed_ = false;
    std::chrono::steady_clock::time_point missedAt_{};
    std::string exchangeError_;
};
