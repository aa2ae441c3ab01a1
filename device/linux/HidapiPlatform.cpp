#include "HidapiPlatform.h"

#include <hidapi.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "device/NativePlatform.h"

namespace device {

namespace {

hid_device* Device(HidHandle h) { return static_cast<hid_device*>(h); }

}  // namespace

HidapiPlatform::HidapiPlatform() = default;

HidapiPlatform::~HidapiPlatform() = default;

std::vector<std::string> HidapiPlatform::ListInterfaces() {
    std::vector<std::string> paths;
    ids_.clear();
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
        std::string path = d->path ? d->path : "";
        if (!path.empty()) ids_[path] = {d->vendor_id, d->product_id};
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
        const int err = errno;
        lastOpenError_ = err != 0 ? std::strerror(err) : "cannot open device";
        if (!lastOpenError_.empty()) lastOpenError_[0] = static_cast<char>(std::tolower(lastOpenError_[0]));
        return nullptr;
    }
    lastOpenError_.clear();
    return dev;
}

bool HidapiPlatform::ManufacturerString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    return hid_get_manufacturer_string(Device(h), buffer, bufferBytes / sizeof(wchar_t)) == 0;
}

bool HidapiPlatform::ProductString(HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    return hid_get_product_string(Device(h), buffer, bufferBytes / sizeof(wchar_t)) == 0;
}

bool HidapiPlatform::SetFeature(HidHandle h, const unsigned char* report, std::size_t length) {
    return hid_send_feature_report(Device(h), report, length) >= 0;
}

bool HidapiPlatform::GetFeature(HidHandle h, unsigned char* report, std::size_t length) {
    return hid_get_feature_report(Device(h), report, length) >= 0;
}

void HidapiPlatform::Close(HidHandle h) { hid_close(Device(h)); }

std::shared_ptr<HidPlatform> MakeNativePlatform() { return std::make_shared<HidapiPlatform>(); }

}  // namespace device
