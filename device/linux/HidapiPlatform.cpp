#include "HidapiPlatform.h"

#include <hidapi.h>
#include <libudev.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <algorithm>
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

// An open node: hidapi's handle, and the device number the node had when it
// was opened, which names the device in sysfs.
struct OpenNode {
    hid_device* device = nullptr;
    dev_t number = 0;
};

hid_device* Device(HidHandle h) { return static_cast<OpenNode*>(h)->device; }

std::size_t WideCapacity(std::size_t bufferBytes) { return bufferBytes / sizeof(wchar_t); }

// UTF-8 (as sysfs holds USB strings) to wide characters; a malformed
// sequence becomes U+FFFD.
std::wstring WideFromUtf8(const char* text) {
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        unsigned c = *p, extra = 0;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0) {
            c &= 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            c &= 0x07;
            extra = 3;
        } else {
            out += L'\uFFFD';
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (unsigned i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        out += ok ? static_cast<wchar_t>(c) : L'\uFFFD';
    }
    return out;
}

// The buses hidraw devices are listed for, as hidapi lists them: USB,
// Bluetooth, I2C and SPI.
bool ListedBus(unsigned bus) { return bus == 0x03 || bus == 0x05 || bus == 0x18 || bus == 0x1C; }

}  // namespace

std::string OpenErrorText(int errorNumber) {
    switch (errorNumber) {
        case 0: return "cannot open device";
        case EACCES:
        case EPERM: return "permission denied: install the udev rule, see README";
        case EBUSY: return "device busy: held by another program";
        case ENOENT:
        case ENODEV:
        case ENXIO: return "device gone";
        default: break;
    }
    return SystemErrorText(errorNumber);
}

std::string ExchangeErrorText(int errorNumber) {
    return errorNumber == 0 ? std::string() : SystemErrorText(errorNumber);
}

std::string SystemErrorText(int errorNumber) {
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

HidapiPlatform::HidapiPlatform() : udev_(udev_new()) { OpenMonitor(); }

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

// The hidraw nodes from sysfs through libudev rather than hid_enumerate:
// hidapi 0.13 reads a device's uevent without checking that it is still
// there, and a device unplugged during the listing made it dereference a
// null pointer. Here a device that goes meanwhile is simply not listed.
std::vector<std::string> HidapiPlatform::ListInterfaces() {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    ids_.clear();
    sysfs_.clear();
    if (udev_ == nullptr) return paths;
    udev_enumerate* listing = udev_enumerate_new(udev_);
    if (listing == nullptr) return paths;
    udev_enumerate_add_match_subsystem(listing, "hidraw");
    udev_enumerate_scan_devices(listing);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(listing)) {
        udev_device* raw = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
        if (raw == nullptr) continue;
        const char* node = udev_device_get_devnode(raw);
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr);
        const char* hidId = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
        unsigned bus = 0, vendor = 0, product = 0;
        if (node != nullptr && hidId != nullptr && std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) == 3 &&
            ListedBus(bus) && seen.insert(node).second) {
            const std::string path = node;
            ids_[path] = {static_cast<unsigned short>(vendor), static_cast<unsigned short>(product)};
            if (vendor == BoardVendorId && product == BoardProductId) sysfs_[path] = SysfsDeviceOf(path);
            paths.push_back(path);
        }
        udev_device_unref(raw);
    }
    udev_enumerate_unref(listing);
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
    // The node's device number before and after the open: when they agree,
    // the handle is on the device that number names in sysfs, where its
    // strings are read.
    struct stat before {
    }, after{};
    if (::stat(path.c_str(), &before) != 0) {
        lastOpenError_ = OpenErrorText(errno);
        return nullptr;
    }
    errno = 0;
    hid_device* dev = hid_open_path(path.c_str());
    if (dev == nullptr) {
        // hidapi leaves errno as open() or its first ioctl set it.
        lastOpenError_ = OpenErrorText(errno);
        return nullptr;
    }
    if (::stat(path.c_str(), &after) != 0 || after.st_rdev != before.st_rdev) {
        hid_close(dev);
        lastOpenError_ = OpenErrorText(ENODEV);
        return nullptr;
    }
    lastOpenError_.clear();
    return new OpenNode{dev, before.st_rdev};
}

// hidapi's own string getters read the device's uevent without checking that
// it is still there (see ListInterfaces); these read the same strings with
// every step checked: the USB device's "manufacturer" and "product", or for
// another bus no manufacturer and the HID name as the product.
bool HidapiPlatform::DeviceString(HidHandle h, bool manufacturer, wchar_t* buffer, std::size_t bufferBytes) {
    const std::size_t capacity = WideCapacity(bufferBytes);
    if (h == nullptr || buffer == nullptr || capacity == 0 || udev_ == nullptr) return false;
    udev_device* raw = udev_device_new_from_devnum(udev_, 'c', static_cast<OpenNode*>(h)->number);
    if (raw == nullptr) return false;
    bool found = false;
    std::wstring text;
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(raw, "usb", "usb_device")) {
        if (const char* value = udev_device_get_sysattr_value(usb, manufacturer ? "manufacturer" : "product")) {
            text = WideFromUtf8(value);
            found = true;
        }
    } else if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr)) {
        if (manufacturer) {
            found = true;
        } else if (const char* name = udev_device_get_property_value(hid, "HID_NAME")) {
            text = WideFromUtf8(name);
            found = true;
        }
    }
    udev_device_unref(raw);
    if (!found) return false;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
    return true;
}

bool HidapiPlatform::ManufacturerString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    return DeviceString(h, true, buffer, bufferBytes);
}

bool HidapiPlatform::ProductString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    return DeviceString(h, false, buffer, bufferBytes);
}

bool HidapiPlatform::SetFeature(HidHandle h, const unsigned char* report, std::size_t length) {
    if (h == nullptr || report == nullptr || length == 0) return false;
    errno = 0;
    if (hid_send_feature_report(Device(h), report, length) >= 0) return true;
    lastExchangeError_ = ExchangeErrorText(errno);
    return false;
}

bool HidapiPlatform::GetFeature(HidHandle h, unsigned char* report, std::size_t length) {
    if (h == nullptr || report == nullptr || length == 0) return false;
    errno = 0;
    if (hid_get_feature_report(Device(h), report, length) >= 0) return true;
    lastExchangeError_ = ExchangeErrorText(errno);
    return false;
}

void HidapiPlatform::Close(HidHandle h) {
    if (h == nullptr) return;
    hid_close(Device(h));
    delete static_cast<OpenNode*>(h);
}

std::shared_ptr<HidPlatform> MakeNativePlatform() { return std::make_shared<HidapiPlatform>(); }

}  // namespace device
