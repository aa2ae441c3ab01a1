/*
 * Simulates the HID platform the device code talks to. Interfaces are kept as owned records
 * addressed by index, and the platform calls look them up by path or by handle. Listing, opening,
 * presence checks, change polling and feature reports first follow the unplug schedule, so the
 * plug state matches the clock's time before they answer. Handles and the last listing both
 * remember an interface's plugCount, so anything taken before an unplug and replug counts as gone.
 * Plug changes collect in pending_ until TakeDeviceChanges hands them out.
 */
#include "SimPlatform.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "device/FindDevice.h"

namespace sim {

// Only an interface that starts plugged in counts as an addition; one added unplugged is reported
// only when Replug brings it in.
std::size_t SimPlatform::Add(SimInterface iface) {
    if (iface.present && !droppingChanges_) pending_.added = true;
    // Each record is held by unique_ptr, so the raw pointers kept in handles_ and listedPlugs_
    // stay valid when the vector grows.
    interfaces_.push_back(std::make_unique<SimInterface>(std::move(iface)));
    return interfaces_.size() - 1;
}

void SimPlatform::Unplug(std::size_t index) {
    SimInterface& iface = Interface(index);
    if (!iface.present) return;
    iface.present = false;
    if (!droppingChanges_) pending_.removed.push_back(iface.path);
}

void SimPlatform::Replug(std::size_t index) {
    SimInterface& iface = Interface(index);
    if (iface.present) return;
    // Bumping the count makes every handle and listing from the earlier plug-in stale, because
    // Live and StillPresent compare against it.
    ++iface.plugCount;
    iface.present = true;
    if (iface.board) iface.board->PowerUp();
    if (!droppingChanges_) pending_.added = true;
}

device::DeviceChanges SimPlatform::TakeDeviceChanges() {
    FollowSchedule();
    device::DeviceChanges changes;
    // Pending changes are cleared even when not watching, so switching watching on later does not
    // deliver changes from before.
    std::swap(changes, pending_);
    if (!watching_) return {};
    return changes;
}

bool SimPlatform::StillPresent(const std::string& path) {
    FollowSchedule();
    ++presenceChecks_;
    // Like the sysfs check on Linux: the same plug-in of the same device as
    // when the path was listed.
    const SimInterface* iface = FindByPath(path);
    const auto it = listedPlugs_.find(path);
    // Example: a path listed while plugCount was 2 answers false after an unplug and replug (count
    // 3), even though the device is present again under the same path.
    return iface && iface->present && it != listedPlugs_.end() && it->second.first == iface &&
           it->second.second == iface->plugCount;
}

void SimPlatform::SetClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now); }

void SimPlatform::ScheduleUnplugs(std::size_t index, std::chrono::microseconds present,
                                  std::chrono::microseconds away) {
    Interface(index);  // throws for an index that names nothing
    // A zero or negative duration cancels any schedule. There is at most one schedule, and a new
    // call replaces it and counts cycles from now.
    if (present.count() <= 0 || away.count() <= 0) {
        schedule_.reset();
        return;
    }
    schedule_ = UnplugSchedule{index, present, away, clock_(), 0};
}

void SimPlatform::FollowSchedule() {
    if (!schedule_) return;
    UnplugSchedule& s = *schedule_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock_() - s.start);
    // A test clock set before the start leaves the plug state alone.
    if (elapsed.count() < 0) return;
    const auto period = s.present + s.away;
    // Example: present 500 ms and away 30 ms give a 530 ms period. At 1200 ms elapsed the cycle is
    // 2, so two unplug-replug pairs are replayed, and 1200 % 530 = 140 < 500 leaves the interface
    // plugged in. At 1050 ms the cycle is 1, and 520 >= 500 unplugs it.
    const long long cycle = elapsed / period;
    // Each cycle passed since the last look went away and came back.
    for (; s.cycle < cycle; ++s.cycle) {
        Unplug(s.index);
        Replug(s.index);
    }
    // In the away part of the current cycle the interface is unplugged; the loop's Replug brings
    // it back once a later call sees the next cycle.
    if (elapsed % period >= s.present) Unplug(s.index);
}

SimInterface& SimPlatform::Interface(std::size_t index) {
    if (index >= interfaces_.size()) throw std::out_of_range("no simulated interface at this index");
    return *interfaces_[index];
}

std::size_t SimPlatform::AddBoard(std::shared_ptr<SimBoard> board, const std::string& path) {
    SimInterface iface;
    iface.path = path;
    iface.vendorId = device::BoardVendorId;
    iface.productId = device::BoardProductId;
    iface.manufacturer = ManufacturerText;
    iface.product = ProductText;
    iface.board = std::move(board);
    return Add(std::move(iface));
}

std::size_t SimPlatform::AddForeign(const std::string& path, unsigned short vendorId, unsigned short productId) {
    SimInterface iface;
    iface.path = path;
    iface.vendorId = vendorId;
    iface.productId = productId;
    iface.manufacturer = "Generic";
    iface.product = "USB Input Device";
    return Add(std::move(iface));
}

SimInterface* SimPlatform::FindByPath(const std::string& path) {
    // An empty path, as listed for an interface whose path query fails, matches nothing, so such
    // an interface cannot be opened.
    if (path.empty()) return nullptr;
    // A present interface wins over an unplugged one that had the same path.
    SimInterface* gone = nullptr;
    for (const auto& iface : interfaces_) {
        if (iface->path != path) continue;
        if (iface->present) return iface.get();
        if (!gone) gone = iface.get();
    }
    return gone;
}

std::vector<std::string> SimPlatform::ListInterfaces() {
    FollowSchedule();
    ++enumerations_;
    std::vector<std::string> paths;
    listedBoardIds_.clear();
    listedPlugs_.clear();
    for (const auto& iface : interfaces_) {
        if (!iface->present) continue;
        // A failing path query still appears as an empty string, but it enters neither map.
        if (iface->pathQueryFails) {
            paths.emplace_back();
            continue;
        }
        paths.push_back(iface->path);
        const bool board = iface->vendorId == device::BoardVendorId && iface->productId == device::BoardProductId;
        listedBoardIds_.emplace(iface->path, board);  // the first interface with a path wins
        listedPlugs_.emplace(iface->path, std::make_pair(iface.get(), iface->plugCount));
    }
    return paths;
}

bool SimPlatform::CarriesBoardIds(const std::string& path) {
    // Like the native platforms: answered from the last listing.
    const auto it = listedBoardIds_.find(path);
    return it != listedBoardIds_.end() && it->second;
}

device::HidHandle SimPlatform::Open(const std::string& path) {
    FollowSchedule();
    ++opens_;
    SimInterface* iface = FindByPath(path);
    if (!iface || !iface->present) {
        lastOpenError_ = "no such device";
        return nullptr;
    }
    if (!iface->openable) {
        lastOpenError_ = iface->openError;
        return nullptr;
    }
    lastOpenError_.clear();
    // Handles are numbers never reused, so a stale one can't reach another device.
    const std::uintptr_t id = nextHandle_++;
    handles_.emplace(id, Handle{iface, iface->plugCount});
    ++openHandles_;
    // Ids start at 1, so a successful open never returns a null handle.
    return reinterpret_cast<device::HidHandle>(id);
}

bool SimPlatform::Failed(const char* reason) {
    lastExchangeError_ = reason;
    return false;
}

SimInterface* SimPlatform::Live(device::HidHandle h) {
    const auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == handles_.end()) return nullptr;
    SimInterface* iface = it->second.iface;
    // After an unplug and replug the handle stays in handles_ but reaches nothing, until Close
    // removes it.
    return iface->present && iface->plugCount == it->second.plugCount ? iface : nullptr;
}

bool SimPlatform::CopyString(const std::string& text, wchar_t* buffer, std::size_t bufferBytes) {
    // Example: with a 2-byte wchar_t, 10 bytes hold 5 characters, so "Generic" comes out as "Gene"
    // plus the terminator.
    const std::size_t capacity = bufferBytes / sizeof(wchar_t);
    if (buffer == nullptr || capacity == 0) return false;
    // Like the platforms: as much as fits, always terminated.
    const std::size_t n = std::min(text.size(), capacity - 1);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    buffer[n] = L'\0';
    return true;
}

bool SimPlatform::ManufacturerString(device::HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    const SimInterface* iface = Live(h);
    return iface && CopyString(iface->manufacturer, buffer, bufferBytes);
}

bool SimPlatform::ProductString(device::HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    const SimInterface* iface = Live(h);
    return iface && CopyString(iface->product, buffer, bufferBytes);
}

bool SimPlatform::SetFeature(device::HidHandle h, const unsigned char* report, std::size_t length) {
    FollowSchedule();
    SimInterface* iface = Live(h);
    // The count is taken before the fault checks, so failed reports to a plugged-in device are
    // counted too.
    if (iface) ++iface->reports;
    if (!iface) return Failed("no such device");
    // A device that stalls the report, as a failing one does on a real bus.
    if (iface->failSetFeature || !iface->board) return Failed("broken pipe");
    // The buffer is one leading report-ID byte, which must be 0, followed by exactly one record.
    if (report == nullptr || length != sizeof(dataexchange_t) + 1 || report[0] != 0) return Failed("invalid argument");
    if (iface->reportDelay.count() > 0) std::this_thread::sleep_for(iface->reportDelay);
    dataexchange_t record;
    std::memcpy(record.byte, report + 1, sizeof record.byte);
    iface->board->Write(record);
    return true;
}

bool SimPlatform::GetFeature(device::HidHandle h, unsigned char* report, std::size_t length) {
    FollowSchedule();
    SimInterface* iface = Live(h);
    if (iface) ++iface->reports;
    if (!iface) return Failed("no such device");
    // A device that stalls the report, as a failing one does on a real bus.
    if (iface->failGetFeature || !iface->board) return Failed("broken pipe");
    if (report == nullptr || length != sizeof(dataexchange_t) + 1 || report[0] != 0) return Failed("invalid argument");
    if (iface->reportDelay.count() > 0) std::this_thread::sleep_for(iface->reportDelay);
    const dataexchange_t record = iface->board->Read();
    // Only the bytes after the report ID are filled, and report[0] stays 0.
    std::memcpy(report + 1, record.byte, sizeof record.byte);
    return true;
}

void SimPlatform::Close(device::HidHandle h) {
    const auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == handles_.end()) return;  // not ours, or closed already
    handles_.erase(it);
    --openHandles_;
}

}  // namespace sim
