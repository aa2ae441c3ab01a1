/*
 * Passes every HID platform call straight to the wrapped platform and counts only ListInterfaces
 * and Open calls, so a caller can reset the counters, run a lookup or poller tick, and read how
 * many enumerations and device opens it cost.
 */
#include "CountingPlatform.h"

namespace bench {

std::vector<std::string> CountingPlatform::ListInterfaces() {
    ++enumerations_;
    return inner_->ListInterfaces();
}

bool CountingPlatform::CarriesBoardIds(const std::string& path) { return inner_->CarriesBoardIds(path); }

device::HidHandle CountingPlatform::Open(const std::string& path) {
    // Counted before the call, so failed opens count too.
    ++opens_;
    return inner_->Open(path);
}

bool CountingPlatform::ManufacturerString(device::HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    return inner_->ManufacturerString(h, buffer, bufferBytes);
}

bool CountingPlatform::ProductString(device::HidHandle h, wchar_t* buffer, std::size_t bufferBytes) {
    return inner_->ProductString(h, buffer, bufferBytes);
}

bool CountingPlatform::SetFeature(device::HidHandle h, const unsigned char* report, std::size_t length) {
    return inner_->SetFeature(h, report, length);
}

bool CountingPlatform::GetFeature(device::HidHandle h, unsigned char* report, std::size_t length) {
    return inner_->GetFeature(h, report, length);
}

void CountingPlatform::Close(device::HidHandle h) { inner_->Close(h); }

}  // namespace bench
