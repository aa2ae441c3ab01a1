#include "BoardAccess.h"

#include "FindDevice.h"

namespace {

constexpr const char* UnopenedDescription = "Unknown device";

}  // namespace

std::optional<BoardAccessProblem> FindBoardAccessProblem(HIDLibrary<dataexchange_t>& lib) {
    const std::string identity = DeviceIdentity();
    for (const std::string& path : lib.DevicePaths) {
        const auto it = lib.DeviceNames.find(path);
        if (it != lib.DeviceNames.end() && it->second == identity) return std::nullopt;
    }
    for (const std::string& path : lib.DevicePaths) {
        if (std::optional<std::string> reason = WhyUnopened(lib, path)) return BoardAccessProblem{path, *reason};
    }
    return std::nullopt;
}

std::optional<std::string> WhyUnopened(HIDLibrary<dataexchange_t>& lib, const std::string& path) {
    const auto it = lib.DeviceNames.find(path);
    if (it == lib.DeviceNames.end() || it->second != UnopenedDescription) return std::nullopt;
    // The open that gave this description may lie a few calls back, and
    // the platform keeps the reason of its last open only.
    device::HidPlatform& platform = lib.Platform();
    if (device::HidHandle h = platform.Open(path)) {
        platform.Close(h);  // opens now: it will be looked at again by the next lookup
        return std::nullopt;
    }
    return platform.LastOpenError();
}

std::string BoardAccessHint(HIDLibrary<dataexchange_t>& lib) {
    const std::optional<BoardAccessProblem> problem = FindBoardAccessProblem(lib);
    if (!problem) return {};
    std::string text = "A device with the board's IDs (" + problem->path + ") cannot be opened";
    if (!problem->reason.empty()) text += ": " + problem->reason;
    return text;
}
