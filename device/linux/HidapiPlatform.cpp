#include "HidapiPlatform.h"

#include <hidapi.h>
#include <libudev.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "device/NativePlatform.h"

namespace device {

namespace {

// The sysfs device behind a hidraw node ("/dev/hidraw3"), resolved: its name
// carries the HID instance number, new at every plug-in, so it tells a node
// that changed hands. Empty when the node has no sysfs entry.
std::string SysfsDeviceOf(const std::string& node) {
    const std::string::size_type slash = node.rfind('/');
    if (slash == std::string::npos || node.compare(slash + 1, 6, "hidraw") != 0) return {};
    const std::string link = "/sys/class/hidraw/" + node.substr(slash + 1) + "/device";
    char* resolved = ::realpath(link.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string result = resolved;
    std::free(resolved);
    return result;
}

hid_device* Device(HidHandle h) { return static_cast<hid_device*>(h); }

// hidapi takes string buffer sizes in characters, not bytes.
std::size_t WideCapacity(std::size_t bufferBytes) { return bufferBytes / sizeof(wchar_t); }

}  // namespace

std::string OpenErrorText(int errorNumber) {
    switch (errorNumber) {
    case 0:
        return "cannot open device";
    case EACCES:
    case EPERM:
        return "permission denied: install the udev rule, see README";
    case EBUSY:
        return "device busy: held by another program";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "device gone";
    default:
        break;
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    // The untranslated text: the window may run under any locale.
    if (const char* text = strerrordesc_np(errorNumber)) {
        std::string s = text;
        if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
        return s;
    }
#endif
    return "error " + std::to_string(errorNumber);
}

HidapiPlatform::HidapiPlatform() { OpenMonitor(); }

// hid_exit only frees hidapi's last error text here; a later call of any
// hidapi function initialises it again, so other instances are unaffected.
HidapiPlatform::~HidapiPlatform() {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
    hid_exit();
}

void HidapiPlatform::OpenMonitor() {
    // Without udevd (a container, a minimal system) the monitor would stay
    // silent, so the platform does not claim to watch; a mocked kernel
    // (UMOCKDEV_DIR) sends udev's events itself.
    if (::access("/run/udev/control", F_OK) != 0 && std::getenv("UMOCKDEV_DIR") == nullptr) return;
    udev_ = udev_new();
    if (udev_ == nullptr) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ != nullptr && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor_) >= 0)
        return;  // the socket is non-blocking: draining never waits
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
}

bool HidapiPlatform::StillPresent(const std::string& path) {
    const auto it = sysfs_.find(path);
    return it != sysfs_.end() && !it->second.empty() && SysfsDeviceOf(path) == it->second;
}

DeviceChanges HidapiPlatform::TakeDeviceChanges() {
    DeviceChanges changes;
    if (monitor_ == nullptr) return changes;
    for (;;) {
        errno = 0;
        udev_device* d = udev_monitor_receive_device(monitor_);
        if (d == nullptr) {
            // Drained (EAGAIN), or the monitor failed: the kernel drops
            // events when the socket's queue overflows (ENOBUFS), and then
            // what came and went meanwhile is unknown.
            const int e = errno;
            if (e != 0 && e != EAGAIN && e != EWOULDBLOCK && e != EINTR) changes.lost = true;
            break;
        }
        const char* action = udev_device_get_action(d);
        const char* node = udev_device_get_devnode(d);
        if (action != nullptr && std::strcmp(action, "remove") == 0) {
            if (node != nullptr) changes.removed.emplace_back(node);
            else changes.added = true;  // a removal we can't place: list again
        } else if (action != nullptr && std::strcmp(action, "add") == 0) {
            changes.added = true;
        }
        udev_device_unref(d);
    }
    return changes;
}

std::vector<std::string> HidapiPlatform::ListInterfaces() {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    ids_.clear();
    sysfs_.clear();
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
        std::string path = d->path ? d->path : "";
        if (!path.empty()) {
            if (!seen.insert(path).second) continue;  // another collection of the same node
            ids_[path] = {d->vendor_id, d->product_id};
            if (d->vendor_id == BoardVendorId && d->product_id == BoardProductId) sysfs_[path] = SysfsDeviceOf(path);
        }
        paths.push_back(std::move(path));
    }
    hid_free_enumeration(list);
    return paths;
}

bool HidapiPlatform::CarriesBoardIds(const std::string& path) {
    const auto it = ids_.find(path);
    return it != ids_.end() && it->second.first == BoardVendorId && it->second.second == BoardProductId;
}

HidHandle HidapiPlatform::Open(const std::string& path) {
    if (path.empty()) {
        lastOpenError_ = "no device selected";
        return nullptr;
    }
    errno = 0;
    hid_device* dev = hid_open_path(path.c_str());
    if (dev == nullptr) {
        // hidapi leaves errno as open() or its first ioctl set it.
        lastOpenError_ = OpenErrorText(errno);
        return nullptr;
    }
    lastOpenError_.clear();
    return dev;
}

bool HidapiPlatform::ManufacturerString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    if (h == nullptr || buffer == nullptr || WideCapacity(bufferBytes) == 0) return false;
    return hid_get_manufacturer_string(Device(h), buffer, WideCapacity(bufferBytes)) == 0;
}

bool HidapiPlatform::ProductString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    if (h == nullptr || buffer == nullptr || WideCapacity(bufferBytes) == 0) return false;
    return hid_get_product_string(Device(h), buffer, WideCapacity(bufferBytes)) == 0;
}

bool HidapiPlatform::SetFeature(HidHandle h, const unsigned char* report, std::size_t length) {
    if (h == nullptr || report == nullptr || length == 0) return false;
    return hid_send_feature_report(Device(h), report, length) >= 0;
}

bool HidapiPlatform::GetFeature(HidHandle h, unsigned char* report, std::size_t length) {
    if (h == nullptr || report == nullptr || length == 0) return false;
    return hid_get_feature_report(Device(h), report, length) >= 0;
}

void HidapiPlatform::Close(HidHandle h) {
    if (h != nullptr) hid_close(Device(h));
}

std::shared_ptr<HidPlatform> MakeNativePlatform() { return std::make_shared<HidapiPlatform>(); }

}  // namespace device
