#pragma once
// A simulated HID platform: any number of HID interfaces, some carrying the
// board's IDs, each optionally backed by a SimBoard, with fault injection.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SimBoard.h"
#include "SimFaults.h"
#include "device/HidPlatform.h"

namespace sim {

struct SimInterface {
    std::string path;
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    std::string manufacturer;  // ASCII; handed out as wide text
    std::string product;
    std::shared_ptr<SimBoard> board;              // null: a device that answers nothing
    bool present = true;                          // false: unplugged
    bool openable = true;                         // false: open fails (held by another program, no permission)
    bool failGetFeature = false;                  // feature read fails after the open
    bool failSetFeature = false;                  // feature write fails after the open
    bool pathQueryFails = false;                  // listed, but its path can't be read (an empty path)
    std::string openError = "permission denied";  // why the open fails when not openable
    unsigned plugCount = 0;                       // bumped by Replug: older handles stay dead
    // Time each feature report takes, as on a slow USB device (0: none).
    std::chrono::microseconds reportDelay{0};
    // Feature reports that reached the device, written or read.
    std::size_t reports = 0;
};

class SimPlatform : public device::HidPlatform {
public:
    SimPlatform() = default;

    // Adds an interface and returns its index (stable for the platform's life).
    // Adding, Unplug and Replug are reported as device changes, as a hotplug
    // monitor would report them.
    std::size_t Add(SimInterface iface);
    SimInterface& Interface(std::size_t index);
    std::size_t InterfaceCount() const { return interfaces_.size(); }

    // A board with the right IDs and strings behind a hidraw-like path.
    std::size_t AddBoard(std::shared_ptr<SimBoard> board, const std::string& path = "/dev/hidraw3");
    // A keyboard, mouse or similar device with other IDs.
    std::size_t AddForeign(const std::string& path, unsigned short vendorId, unsigned short productId);

    // Finds an interface by path (present or not); nullptr when none has it.
    SimInterface* FindByPath(const std::string& path);

    // A board plugged in again starts from power-up: whatever it was told
    // before is gone (SimBoard::PowerUp).
    void Unplug(std::size_t index);
    void Replug(std::size_t index);

    // --- Unplugging on a schedule
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The clock the schedule follows (tests hand in their own).
    void SetClock(Clock clock);
    // From now on the interface stays plugged in for `present`, then is
    // unplugged for `away`, over and over. The platform follows the clock
    // whenever it is used; a whole cycle that passed unseen still counts as
    // one unplug and replug.
    void ScheduleUnplugs(std::size_t index, std::chrono::microseconds present, std::chrono::microseconds away);

    // --- Lost hotplug events
    // While on, adding, unplugging and replugging are not reported at all,
    // as when a hotplug monitor misses events.
    void SetDroppingChanges(bool on) { droppingChanges_ = on; }
    // The next TakeDeviceChanges reports that changes were lost (an
    // overflowed monitor queue) instead of what is pending.
    void LoseChanges() {
        pending_ = {};
        pending_.lost = true;
    }

    // Whether plug changes are reported (on by default). Off, the platform
    // is one that does not watch: the lookup asks StillPresent instead.
    void SetWatching(bool on) { watching_ = on; }

    // --- Counters for tests and benchmarks
    std::size_t Enumerations() const { return enumerations_; }
    // Open attempts, successful or not.
    std::size_t Opens() const { return opens_; }
    std::size_t OpenHandles() const { return openHandles_; }
    // StillPresent questions asked.
    std::size_t PresenceChecks() const { return presenceChecks_; }
    void ResetCounters() {
        enumerations_ = 0;
        opens_ = 0;
        presenceChecks_ = 0;
    }

    // --- device::HidPlatform
    std::vector<std::string> ListInterfaces() override;
    bool CarriesBoardIds(const std::string& path) override;
    device::HidHandle Open(const std::string& path) override;
    bool ManufacturerString(device::HidHandle h, wchar_t* buffer, std::size_t bufferBytes) override;
    bool ProductString(device::HidHandle h, wchar_t* buffer, std::size_t bufferBytes) override;
    bool SetFeature(device::HidHandle h, const unsigned char* report, std::size_t length) override;
    bool GetFeature(device::HidHandle h, unsigned char* report, std::size_t length) override;
    void Close(device::HidHandle h) override;
    std::string LastOpenError() const override { return lastOpenError_; }
    // In the words Linux uses: "no such device" once unplugged, "broken
    // pipe" for a report that fails.
    std::string LastExchangeError() const override { return lastExchangeError_; }
    bool WatchesDevices() override { return watching_; }
    device::DeviceChanges TakeDeviceChanges() override;
    bool StillPresent(const std::string& path) override;

private:
    struct Handle {
        SimInterface* iface;
        unsigned plugCount;  // the plug-in the handle was opened on
    };
    struct UnplugSchedule {
        std::size_t index;
        std::chrono::microseconds present;
        std::chrono::microseconds away;
        std::chrono::steady_clock::time_point start;
        long long cycle = 0;  // the cycle last followed
    };
    // Unplugs and replugs as the schedule says for the clock's time now.
    void FollowSchedule();

    // The open handle's interface while it is still plugged in, else nullptr.
    SimInterface* Live(device::HidHandle h);
    // Keeps reason as LastExchangeError and returns false.
    bool Failed(const char* reason);
    static bool CopyString(const std::string& text, wchar_t* buffer, std::size_t bufferBytes);

    std::vector<std::unique_ptr<SimInterface>> interfaces_;
    std::map<std::uintptr_t, Handle> handles_;
    // Board IDs of each path listed by the last ListInterfaces.
    std::map<std::string, bool> listedBoardIds_;
    // Which plug-in of which interface each path named at the last listing.
    std::map<std::string, std::pair<const SimInterface*, unsigned>> listedPlugs_;
    std::uintptr_t nextHandle_ = 1;
    std::size_t enumerations_ = 0;
    std::size_t opens_ = 0;
    std::size_t openHandles_ = 0;
    std::size_t presenceChecks_ = 0;
    std::string lastOpenError_;
    std::string lastExchangeError_;
    bool watching_ = true;
    bool droppingChanges_ = false;
    Clock clock_ = &std::chrono::steady_clock::now;
    std::optional<UnplugSchedule> schedule_;
    device::DeviceChanges pending_;
};

// The simulated board's memories for --simulate: which 24-series part sits
// at 0x50 (empty: the default) and the file its memories and clock are kept
// in between runs (empty: none).
struct SimMemoryOptions {
    std::string eeprom;
    std::string stateFile;
};

// The demo set-up of --simulate: a few foreign interfaces and the board,
// misbehaving as the faults ask (sim/SimFaults.h), its memories restored from
// the state file and its EEPROM the part asked for. A state file that cannot
// be read or a part that is not known raises std::runtime_error.
struct DemoSetup {
    std::shared_ptr<SimPlatform> platform;
    std::shared_ptr<SimBoard> board;
    std::size_t boardIndex = 0;
    // The device with the board's IDs and other strings, when asked for.
    std::shared_ptr<SimBoard> foreign;
    std::optional<std::size_t> foreignIndex;
};
DemoSetup MakeDemoSetup(const SimFaults& faults = {}, const SimMemoryOptions& memory = {});

}  // namespace sim
