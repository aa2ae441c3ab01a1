#pragma once
// File names velquor-cli is given (scripts, traces) arrive as UTF-8 on every
// system; Windows opens files by their UTF-16 names.

#include <filesystem>
#include <string_view>

namespace cli {

// A file name given as UTF-8, for opening on any system.
std::filesystem::path PathFromUtf8(std::string_view name);

}  // namespace cli
