#pragma once
// Writes a whole file so that a failure never damages what was there: the
// text goes to a temporary file beside the target, which is then renamed
// over it. A target that exists and is not a regular file (a terminal, a
// pipe, a device) cannot be replaced that way and is written directly.

#include <filesystem>
#include <string>
#include <string_view>

namespace files {

// A file name given in UTF-8 as a path. On Windows a narrow name would be
// read in the ANSI code page; the UTF-8 name goes through the path's own
// conversion to UTF-16 instead. Elsewhere the bytes stay as they are.
std::filesystem::path Utf8Path(const std::string& name);

// PlatformError::FileCreate naming the file and the system's reason when the
// text cannot be written; the old file is then as it was and no temporary
// file is left behind.
void ReplaceFileContents(const std::string& fileName, std::string_view content);

}  // namespace files
