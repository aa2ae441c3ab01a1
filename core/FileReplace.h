#pragma once
// Writes a whole file so that a failure never damages what was there: the
// text goes to a temporary file beside the target, which is then renamed
// over it. A target that exists and is not a regular file (a terminal, a
// pipe, a device) cannot be replaced that way and is written directly.

#include <string>
#include <string_view>

namespace files {

// PlatformError::FileCreate naming the file and the system's reason when the
// text cannot be written; the old file is then as it was and no temporary
// file is left behind.
void ReplaceFileContents(const std::string& fileName, std::string_view content);

}  // namespace files
