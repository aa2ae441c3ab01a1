#pragma once
// A mocked kernel for the Linux HID path: a umockdev testbed holding USB HID
// devices with their sysfs/udev entries (usb device, interface, hid device,
// hidraw node) and a /dev/hidrawN node each. A process started under the
// umockdev preload library (see PreloadedProcess) sees them as real devices;
// its ioctls on a node are answered here, feature reports by a simulated
// board's firmware model.
//
// The testbed lives in this process; ioctls are answered on umockdev's
// worker thread, so the process only has to stay alive meanwhile. Creating
// the bus sets UMOCKDEV_DIR, which the processes started afterwards inherit.
//
// Each /dev/hidrawN keeps one ioctl handler from its first plug-in to the
// bus's end, so a process opening a node just as its device goes is answered
// (ENODEV) rather than ended by umockdev's preload; PreloadedProcess loads a
// small library of ours before that preload which gives back what it keeps
// for a failed open (see FailedOpenRelease.c). Both let a process live
// through any number of unplugs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ReportDescriptors.h"
#include "sim/SimBoard.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace mockhid {

struct DeviceSpec {
    unsigned short vendorId = 0x16C0;
    unsigned short productId = 0x05DC;
    std::string manufacturer = "velquor@example.org";
    std::string product = "Ostrand";
    std::vector<std::uint8_t> reportDescriptor = BoardReportDescriptor();
    // Answers the feature reports; without one they fail as on a device
    // that has none (EPIPE, a stalled control transfer).
    std::shared_ptr<sim::SimBoard> board;
    // The node can't be opened by the client (mode 0000, as a hidraw node
    // without the udev rule is for a user): open fails with EACCES.
    bool refusesOpen = false;
};

// A foreign device (keyboard, mouse and the like).
DeviceSpec ForeignDevice(unsigned short vendorId, unsigned short productId, std::string manufacturer,
                         std::string product, std::vector<std::uint8_t> descriptor);

// One feature-report ioctl as the device saw it.
struct FeatureCall {
    bool set = false;                // HIDIOCSFEATURE; otherwise HIDIOCGFEATURE
    std::size_t length = 0;          // the ioctl's size
    std::vector<std::uint8_t> data;  // set: the bytes written; get: the bytes returned
};

class MockHidBus {
public:
    MockHidBus();
    ~MockHidBus();
    MockHidBus(const MockHidBus&) = delete;
    MockHidBus& operator=(const MockHidBus&) = delete;

    // Plugs a device in; returns its id. It gets the lowest free hidraw number.
    int Plug(DeviceSpec plug);
    // Unplugs it: its entries and node go; a handle still open gets ENODEV,
    // also once another device holds the number.
    void Unplug(int id);
    // Plugs the same device in again (new hid instance, lowest free number);
    // its board starts as after power-up.
    void Replug(int id);

    std::string Node(int id) const;  // "/dev/hidrawN"
    bool Plugged(int id) const;
    std::vector<FeatureCall> FeatureCalls(int id) const;
    void ClearFeatureCalls(int id);
    // How often the device was opened (hidapi asks each new handle for the
    // report descriptor's size).
    std::size_t Opens(int id) const;
    // Runs f on the device's board with feature reports held off.
    void WithBoard(int id, const std::function<void(sim::SimBoard&)>& f);

    std::string RootDir() const;

    struct Device;
    struct NodeHandler;
    // umockdev's worker thread: a connection to a node accepted, an ioctl on one.
    static void OnClientConnected(void* node, void* client);
    static int OnIoctl(void* client);

private:
    void Attach(Device& d);
    void Detach(Device& d);
    int LowestFreeIndex() const;
    void EnsureNodeHandler(int index);

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<std::unique_ptr<Device>> devices_;
    std::map<int, std::unique_ptr<NodeHandler>> nodes_;  // by hidraw number
    std::mutex holdersMutex_;
    std::map<int, Device*> holders_;  // hidraw number -> the device plugged there
    unsigned nextPort_ = 1;
    unsigned nextInstance_ = 1;
};

}  // namespace mockhid
