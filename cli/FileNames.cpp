/*
 * Turns UTF-8 file names into paths through std::u8string on any system.
 */
#include "cli/FileNames.h"

#include <string>

namespace cli {

std::filesystem::path PathFromUtf8(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

}  // namespace cli
