/*
 * Simulates the Linux hidraw side of USB HID devices inside a umockdev testbed so that a preloaded
 * process finds them through sysfs, udev and /dev. Plug and Replug call Attach, which picks the
 * lowest free hidraw number, makes the node, keeps an ioctl handler on it and adds the usb,
 * interface, hid and hidraw entries. Detach marks the device gone, sends the remove event and
 * deletes the entries. Ioctls arrive on umockdev's worker thread: OnClientConnected binds each
 * connection to the device holding the node and its instance, and OnIoctl answers through Answer
 * only while that binding still matches. Each Device's mutex and holdersMutex_ are the only state
 * both threads share.
 */
#include "MockHidBus.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace mockhid {

// One plugged-in device across all its plugs; the bus owns it in devices_ and never removes it, so
// pointers to it in bindings and holders_ stay valid for the bus's whole life.
struct MockHidBus::Device {
    DeviceSpec plug;
    int index = -1;         // N of /dev/hidrawN
    unsigned port = 0;      // USB port, fixes the sysfs names
    unsigned instance = 0;  // hid device instance, new on every plug
    std::string usbPath, interfacePath, hidPath, hidrawPath;
    // Master side of the pty that backs the node, or -1 while unplugged or when the node refuses
    // opening.
    int ptyMaster = -1;

    mutable std::mutex mutex;  // guards what the ioctl thread touches below
    bool plugged = false;
    std::vector<FeatureCall> calls;
    std::size_t opens = 0;

    std::string Node() const { return "/dev/hidraw" + std::to_string(index); }
    std::string Name() const { return plug.manufacturer + " " + plug.product; }
    std::string Phys() const { return "usb-0000:00:14.0-" + std::to_string(port) + "/input0"; }
};

// The ioctl handler of one /dev/hidrawN. It stays attached for the bus's
// life, whichever device holds the number: umockdev's preload ends the client
// process when an open races the removal of a node's handler (the connection
// is refused, or dropped before it is accepted), which a real kernel never
// does. Each connection (one open of the node) is bound, when it is accepted,
// to the plug-in of the device that holds the node then; later ioctls on it
// get ENODEV once that plug-in is gone, as a stale handle does on a kernel.
struct MockHidBus::NodeHandler {
    // Signal user data for the handler's callbacks; it lives in nodes_ until the destructor, so
    // the pointer given to g_signal_connect stays valid.
    MockHidBus* bus = nullptr;
    int index = -1;
    UMockdevIoctlBase* handler = nullptr;
};

namespace {

// What a connection is bound to.
struct Binding {
    // Null when no device held the node at accept time, which makes every ioctl on that connection
    // fail with ENODEV.
    MockHidBus::Device* device = nullptr;
    // Instance of the plug-in the connection was opened against; OnIoctl compares it with the
    // device's current one, so a connection opened before a Replug is treated as stale.
    unsigned instance = 0;
};

std::string Hex4(unsigned v) {
    char buf[8];
    // Masks to 16 bits and pads to four lowercase hex digits, e.g. 0x16C0 gives "16c0".
    std::snprintf(buf, sizeof buf, "%04x", v & 0xFFFF);
    return buf;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Copies a NUL-terminated string into an ioctl buffer of the given size as
// the kernel does: at most size bytes, result = bytes copied.
long CopyString(UMockdevIoctlData* arg, std::size_t size, const std::string& text, int& err) {
    // Copies the terminator too, but never more than the caller's buffer size. For "ab" and a
    // 2-byte buffer, 2 bytes are copied with no NUL, and the result is 2.
    const std::size_t len = std::min(text.size() + 1, size);
    UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
    if (buf == nullptr) {
        err = EFAULT;
        return -1;
    }
    std::memcpy(buf->data, text.c_str(), len);
    g_object_unref(buf);
    return static_cast<long>(len);
}

// Runs with d.mutex held by OnIoctl and answers one hidraw ioctl from the DeviceSpec. A request of
// another type gets ENOTTY and an unknown number gets EINVAL. If umockdev cannot resolve the
// argument buffer, the case breaks out and the call fails with EFAULT.
long Answer(MockHidBus::Device& d, unsigned long request, UMockdevIoctlData* arg, int& err) {
    const DeviceSpec& plug = d.plug;
    if (_IOC_TYPE(request) != 'H') {
        err = ENOTTY;
        return -1;
    }
    // The size encoded in the request, which is the user's buffer length for the variable-size
    // requests handled below.
    const std::size_t size = _IOC_SIZE(request);
    switch (_IOC_NR(request)) {
        case _IOC_NR(HIDIOCGRDESCSIZE): {
            // Counted here because a new handle asks for the descriptor size first; Opens reports
            // this count.
            ++d.opens;
            UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), nullptr);
            if (buf == nullptr) break;
            const int n = static_cast<int>(plug.reportDescriptor.size());
            std::memcpy(buf->data, &n, sizeof n);
            g_object_unref(buf);
            return 0;
        }
        case _IOC_NR(HIDIOCGRDESC): {
            UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), nullptr);
            if (buf == nullptr) break;
            // The size field the caller filled in. It is checked against the kernel limit, then
            // clamped to the real descriptor, e.g. want 4096 for a 60-byte descriptor copies 60
            // bytes.
            std::uint32_t want = 0;
            std::memcpy(&want, buf->data, sizeof want);
            if (want > HID_MAX_DESCRIPTOR_SIZE) {
                g_object_unref(buf);
                err = EINVAL;
                return -1;
            }
            const std::size_t n = std::min<std::size_t>(want, plug.reportDescriptor.size());
            std::memcpy(buf->data + offsetof(hidraw_report_descriptor, value), plug.reportDescriptor.data(), n);
            g_object_unref(buf);
            return 0;
        }
        case _IOC_NR(HIDIOCGRAWINFO): {
            UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_devinfo), nullptr);
            if (buf == nullptr) break;
            hidraw_devinfo info{};
            info.bustype = BUS_USB;
            info.vendor = static_cast<__s16>(plug.vendorId);
            info.product = static_cast<__s16>(plug.productId);
            std::memcpy(buf->data, &info, sizeof info);
            g_object_unref(buf);
            return 0;
        }
        case _IOC_NR(HIDIOCGRAWNAME(0)): return CopyString(arg, size, d.Name(), err);
        case _IOC_NR(HIDIOCGRAWPHYS(0)): return CopyString(arg, size, d.Phys(), err);
        case _IOC_NR(HIDIOCGRAWUNIQ(0)): return CopyString(arg, size, "", err);
        case _IOC_NR(HIDIOCSFEATURE(0)):
        case _IOC_NR(HIDIOCGFEATURE(0)): {
            // Set and get share the checks, so each is recorded in calls, even when it fails with
            // EPIPE.
            const bool set = _IOC_NR(request) == _IOC_NR(HIDIOCSFEATURE(0));
            if (size == 0) {
                err = EINVAL;
                return -1;
            }
            UMockdevIoctlData* buf = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
            if (buf == nullptr) break;
            FeatureCall call;
            call.set = set;
            call.length = size;
            // The board has one 10-byte feature report and no report IDs: a
            // request for anything else is stalled by its firmware.
            const bool wellFormed = size == 1 + sizeof(dataexchange_t) && buf->data[0] == 0;
            long result = -1;
            // A device without a board model, or a malformed request, fails with EPIPE. A failed
            // set still keeps the bytes written; a failed get keeps no data.
            if (!plug.board || !wellFormed) {
                err = EPIPE;
                if (set) call.data.assign(buf->data, buf->data + size);
            } else if (set) {
                call.data.assign(buf->data, buf->data + size);
                dataexchange_t record;
                std::memcpy(&record, buf->data + 1, sizeof record);
                // Byte 0 is the report ID. The record after it goes to the board model, and
                // success returns the whole size, as the kernel does.
                plug.board->Write(record);
                result = static_cast<long>(size);
            } else {
                const dataexchange_t record = plug.board->Read();
                // The reply starts with report ID 0, followed by the board's current record.
                buf->data[0] = 0;
                std::memcpy(buf->data + 1, &record, sizeof record);
                call.data.assign(buf->data, buf->data + size);
                result = static_cast<long>(size);
            }
            g_object_unref(buf);
            d.calls.push_back(std::move(call));
            return result;
        }
        default: err = EINVAL; return -1;
    }
    // Reached only through a break, after a failed buffer resolve.
    err = EFAULT;
    return -1;
}

}  // namespace

// Runs on umockdev's worker thread when an open of the node is accepted. It looks up the holder
// under holdersMutex_ and reads the instance under the device's own mutex, because Attach changes
// both from the test thread.
void MockHidBus::OnClientConnected(void* nodeData, void* clientData) {
    auto& node = *static_cast<NodeHandler*>(nodeData);
    auto* binding = new Binding;
    {
        std::lock_guard<std::mutex> lock(node.bus->holdersMutex_);
        const auto it = node.bus->holders_.find(node.index);
        if (it != node.bus->holders_.end()) {
            binding->device = it->second;
            std::lock_guard<std::mutex> deviceLock(it->second->mutex);
            binding->instance = it->second->instance;
        }
    }
    // The binding is freed by GLib together with the client object, so it lives exactly as long as
    // the connection.
    g_object_set_data_full(G_OBJECT(clientData), "velquor-binding", binding,
                           [](gpointer b) { delete static_cast<Binding*>(b); });
}

int MockHidBus::OnIoctl(void* clientData) {
    auto* client = static_cast<UMockdevIoctlClient*>(clientData);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const auto* binding = static_cast<const Binding*>(g_object_get_data(G_OBJECT(client), "velquor-binding"));
    // The default error, returned when the connection has no binding or its device was unplugged
    // or replugged since the open.
    int err = ENODEV;
    long result = -1;
    if (binding != nullptr && binding->device != nullptr) {
        Device& d = *binding->device;
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.plugged && d.instance == binding->instance) result = Answer(d, request, arg, err);
    }
    // Each request is completed here; returning TRUE tells umockdev the ioctl was handled.
    umockdev_ioctl_client_complete(client, result, result < 0 ? err : 0);
    return TRUE;
}

namespace {

// Adapters from the signal signatures to the static members, which take untyped pointers so that
// the header does not need umockdev's types.
gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) { return MockHidBus::OnIoctl(client); }

void ClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node) {
    MockHidBus::OnClientConnected(node, client);
}

// Turns a failed umockdev call into an exception carrying its GError message, and frees the error
// first.
void Check(gboolean ok, GError* error, const char* what) {
    if (ok) return;
    std::string message = std::string(what) + ": " + (error ? error->message : "failed");
    if (error) g_error_free(error);
    throw std::runtime_error(message);
}

// The vectors are taken by value so that their strings can lend mutable char pointers to the
// NULL-terminated name/value arrays umockdev expects. It returns the sysfs path umockdev created;
// callers cut the part after "/devices/" (9 characters) to name the child below it.
std::string AddDevice(UMockdevTestbed* tb, const char* subsystem, const std::string& sysPath,
                      std::vector<std::string> attributes, std::vector<std::string> properties) {
    std::vector<gchar*> a, p;
    for (std::string& s : attributes) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : properties) p.push_back(s.data());
    p.push_back(nullptr);
    // Every device goes in as a top-level one named by its whole path:
    // with a parent umockdev would look the parent up in the real /sys.
    gchar* path = umockdev_testbed_add_devicev(tb, subsystem, sysPath.c_str(), nullptr, a.data(), p.data());
    if (path == nullptr) throw std::runtime_error("cannot add " + sysPath);
    std::string result = path;
    g_free(path);
    return result;
}

}  // namespace

DeviceSpec ForeignDevice(unsigned short vendorId, unsigned short productId, std::string manufacturer,
                         std::string product, std::vector<std::uint8_t> descriptor) {
    DeviceSpec plug;
    plug.vendorId = vendorId;
    plug.productId = productId;
    plug.manufacturer = std::move(manufacturer);
    plug.product = std::move(product);
    plug.reportDescriptor = std::move(descriptor);
    return plug;
}

// The testbed exists for the whole bus; every node file and sysfs entry is made under its root
// directory.
MockHidBus::MockHidBus() {
    testbed_ = umockdev_testbed_new();
    if (testbed_ == nullptr) throw std::runtime_error("cannot create the umockdev testbed");
}

MockHidBus::~MockHidBus() {
    // Devices are detached first, so their remove events go out while the node handlers are still
    // attached. Failing handler detaches are ignored.
    for (auto& d : devices_)
        if (d->plugged) Detach(*d);
    for (auto& [index, node] : nodes_) {
        GError* error = nullptr;
        const std::string path = "/dev/hidraw" + std::to_string(index);
        if (!umockdev_testbed_detach_ioctl(testbed_, path.c_str(), &error) && error) g_error_free(error);
        g_object_unref(node->handler);
    }
    g_object_unref(testbed_);
}

void MockHidBus::EnsureNodeHandler(int index) {
    // At most one handler per hidraw number; later plug-ins on the same number reuse it.
    if (nodes_.count(index) != 0) return;
    auto node = std::make_unique<NodeHandler>();
    node->bus = this;
    node->index = index;
    node->handler = umockdev_ioctl_base_new();
    g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(HandleIoctl), node.get());
    g_signal_connect(node->handler, "client-connected", G_CALLBACK(ClientConnected), node.get());
    GError* error = nullptr;
    const std::string path = "/dev/hidraw" + std::to_string(index);
    Check(umockdev_testbed_attach_ioctl(testbed_, path.c_str(), node->handler, &error), error, "attach ioctl");
    nodes_.emplace(index, std::move(node));
}

std::string MockHidBus::RootDir() const {
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string s = root;
    g_free(root);
    return s;
}

int MockHidBus::LowestFreeIndex() const {
    // Only plugged devices count, so the scan always ends. With devices on 0 and 2 plugged, it
    // returns 1.
    for (int n = 0;; ++n) {
        const bool used =
            std::any_of(devices_.begin(), devices_.end(), [n](const auto& d) { return d->plugged && d->index == n; });
        if (!used) return n;
    }
}

int MockHidBus::Plug(DeviceSpec plug) {
    auto d = std::make_unique<Device>();
    d->plug = std::move(plug);
    // Ports only grow, so a new device never gets the sysfs names of one unplugged before it.
    d->port = nextPort_++;
    devices_.push_back(std::move(d));
    // The id is the device's position in devices_, which is never reused or shifted.
    const int id = static_cast<int>(devices_.size()) - 1;
    Attach(*devices_.back());
    return id;
}

void MockHidBus::Unplug(int id) {
    Device& d = *devices_.at(static_cast<std::size_t>(id));
    if (d.plugged) Detach(d);
}

void MockHidBus::Replug(int id) {
    Device& d = *devices_.at(static_cast<std::size_t>(id));
    // Replugging a plugged device does nothing.
    if (d.plugged) return;
    // Unplugged, the board lost its power and with it what it was told.
    if (d.plug.board) d.plug.board->PowerUp();
    Attach(d);
}

std::string MockHidBus::Node(int id) const { return devices_.at(static_cast<std::size_t>(id))->Node(); }

bool MockHidBus::Plugged(int id) const {
    const Device& d = *devices_.at(static_cast<std::size_t>(id));
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.plugged;
}

std::vector<FeatureCall> MockHidBus::FeatureCalls(int id) const {
    const Device& d = *devices_.at(static_cast<std::size_t>(id));
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.calls;
}

std::size_t MockHidBus::Opens(int id) const {
    const Device& d = *devices_.at(static_cast<std::size_t>(id));
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.opens;
}

void MockHidBus::ClearFeatureCalls(int id) {
    Device& d = *devices_.at(static_cast<std::size_t>(id));
    std::lock_guard<std::mutex> lock(d.mutex);
    d.calls.clear();
}

void MockHidBus::WithBoard(int id, const std::function<void(sim::SimBoard&)>& f) {
    Device& d = *devices_.at(static_cast<std::size_t>(id));
    // Held under the device mutex, so no feature ioctl on the worker thread can see the board
    // half-changed by f.
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.plug.board) f(*d.plug.board);
}

// The order matters. First the number and a fresh instance, then the node and its handler, then
// plugged and holders_ so new connections bind to this device, and last the sysfs entries, whose
// adds umockdev announces.
void MockHidBus::Attach(Device& d) {
    // Taken before this device is marked plugged, so its own earlier number is free again on a
    // Replug.
    d.index = LowestFreeIndex();
    d.instance = nextInstance_++;
    const std::string root = RootDir();
    const std::string node = d.Node();
    const std::string nodeFile = root + node;
    ::mkdir((root + "/dev").c_str(), 0755);
    ::unlink(nodeFile.c_str());

    // The node: a pty stands in for the character device, so that fstat()
    // on an open handle gives real device numbers that the sysfs entries
    // below name (hidapi finds the device's strings that way). A device
    // that refuses opening gets an inaccessible file instead.
    unsigned major = 0, minor = 0;
    // No handler is attached on this path, so the client's open fails on the file's mode alone.
    if (d.plug.refusesOpen) {
        const int fd = ::open(nodeFile.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error("cannot create " + nodeFile);
        ::close(fd);
        ::chmod(nodeFile.c_str(), 0);
        // Stays 511 whatever the index; only the minor follows the hidraw number.
        major = 511;  // not a device anyone has
        minor = static_cast<unsigned>(d.index);
    } else {
        // The master stays open until Detach so that the slave path the node links to keeps
        // existing.
        d.ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (d.ptyMaster < 0 || ::grantpt(d.ptyMaster) != 0 || ::unlockpt(d.ptyMaster) != 0)
            throw std::runtime_error("cannot make a pty");
        char slave[128];
        if (::ptsname_r(d.ptyMaster, slave, sizeof slave) != 0) throw std::runtime_error("no pty name");
        struct stat st {};
        if (::stat(slave, &st) != 0) throw std::runtime_error("cannot stat the pty");
        major = ::major(st.st_rdev);
        minor = ::minor(st.st_rdev);
        if (::symlink(slave, nodeFile.c_str()) != 0) throw std::runtime_error("cannot link " + nodeFile);

        // Answer ioctls before the node shows up in sysfs.
        EnsureNodeHandler(d.index);
    }
    {
        // Set before holders_ is filled: a connection bound in between sees plugged and the new
        // instance, so its ioctls are answered.
        std::lock_guard<std::mutex> lock(d.mutex);
        d.plugged = true;
    }
    {
        std::lock_guard<std::mutex> lock(holdersMutex_);
        holders_[d.index] = &d;
    }

    const DeviceSpec& s = d.plug;
    const std::string port = std::to_string(d.port);
    const std::string vid = Hex4(s.vendorId), pid = Hex4(s.productId);
    d.usbPath = AddDevice(testbed_, "usb", "pci0000:00/0000:00:14.0/usb1/1-" + port,
                          {"idVendor", vid, "idProduct", pid, "bcdDevice", "0100", "manufacturer", s.manufacturer,
                           "product", s.product, "busnum", "1", "devnum", std::to_string(d.port + 1), "speed", "12"},
                          {"DEVTYPE", "usb_device", "PRODUCT", vid + "/" + pid + "/100", "BUSNUM", "001", "DEVNUM",
                           std::to_string(d.port + 1)});
    // Relative path of the usb device, so that the interface is added as a top-level entry nested
    // under it by name.
    const std::string relUsb = d.usbPath.substr(d.usbPath.find("/devices/") + 9);
    d.interfacePath = AddDevice(testbed_, "usb", relUsb + "/1-" + port + ":1.0",
                                {"bInterfaceNumber", "00", "bInterfaceClass", "03", "bAlternateSetting", "0"},
                                {"DEVTYPE", "usb_interface", "INTERFACE", "3/0/0"});
    char hidName[32];
    // The hid entry's name carries the instance in upper-case hex, e.g. vendor 16c0, product 05dc,
    // instance 3 gives "0003:16C0:05DC.0003". It changes on each plug-in.
    std::snprintf(hidName, sizeof hidName, "0003:%s:%s.%04X", Upper(vid).c_str(), Upper(pid).c_str(), d.instance);
    const std::string relInterface = d.interfacePath.substr(d.interfacePath.find("/devices/") + 9);
    char hidId[40];
    // The vendor and product ids are padded to eight hex digits, e.g. "0003:000016C0:000005DC".
    std::snprintf(hidId, sizeof hidId, "0003:%08X:%08X", s.vendorId, s.productId);
    d.hidPath = AddDevice(testbed_, "hid", relInterface + "/" + hidName, {},
                          {"HID_ID", hidId, "HID_NAME", d.Name(), "HID_PHYS", d.Phys(), "HID_UNIQ", "", "MODALIAS",
                           "hid:b0003g0001v0000" + Upper(vid) + "p0000" + Upper(pid)});
    // A mutable copy, because the binary attribute call takes a non-const pointer.
    std::vector<std::uint8_t> descriptor = s.reportDescriptor;
    umockdev_testbed_set_attribute_binary(testbed_, d.hidPath.c_str(), "report_descriptor", descriptor.data(),
                                          static_cast<gint>(descriptor.size()));
    const std::string relHid = d.hidPath.substr(d.hidPath.find("/devices/") + 9);
    const std::string devnum = std::to_string(major) + ":" + std::to_string(minor);
    // The dev attribute and MAJOR/MINOR give the pty's numbers, or 511 and the index, so fstat on
    // an open handle leads back to this entry.
    d.hidrawPath = AddDevice(testbed_, "hidraw", relHid + "/hidraw/hidraw" + std::to_string(d.index), {"dev", devnum},
                             {"DEVNAME", node, "MAJOR", std::to_string(major), "MINOR", std::to_string(minor)});
    // hidapi walks from the hidraw node to its hid parent through this link.
    umockdev_testbed_set_attribute_link(testbed_, d.hidrawPath.c_str(), "device", "../..");

    // umockdev may have put its own empty file there; the pty link it is.
    if (!s.refusesOpen) {
        char target[128] = {};
        // readlink fails when the node is not a symlink, meaning umockdev has replaced it; the
        // link to the pty slave is then made again.
        if (::readlink(nodeFile.c_str(), target, sizeof target - 1) < 0) {
            ::unlink(nodeFile.c_str());
            char slave[128];
            ::ptsname_r(d.ptyMaster, slave, sizeof slave);
            if (::symlink(slave, nodeFile.c_str()) != 0) throw std::runtime_error("cannot link " + nodeFile);
        }
    }
    // umockdev itself sends the "add" events as the devices go in.
}

void MockHidBus::Detach(Device& d) {
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // Cleared before the entries go, so ioctls on open handles fail from now on. The node's
        // handler stays attached for the next holder of the number.
        d.plugged = false;  // any ioctl still arriving gets ENODEV
    }
    {
        std::lock_guard<std::mutex> lock(holdersMutex_);
        // New connections to this number now bind to no device until another plug-in takes it.
        holders_.erase(d.index);
    }
    const std::string nodeFile = RootDir() + d.Node();
    // Hotplug monitors hear of the removal before the entries go.
    umockdev_testbed_uevent(testbed_, d.hidrawPath.c_str(), "remove");
    // Entries are removed child first, in the reverse of the order Attach added them.
    for (const std::string* path : {&d.hidrawPath, &d.hidPath, &d.interfacePath, &d.usbPath})
        umockdev_testbed_remove_device(testbed_, path->c_str());
    ::unlink(nodeFile.c_str());
    if (d.ptyMaster >= 0) {
        ::close(d.ptyMaster);
        // Marks the pty closed, so the destructor and a later Detach do not close it again.
        d.ptyMaster = -1;
    }
}

}  // namespace mockhid
