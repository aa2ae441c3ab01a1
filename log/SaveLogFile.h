#pragma once
// Writing a log file: the whole content goes to a temporary file beside the
// target, which is then renamed over the target, so a failed write never
// leaves a truncated file in place of an older one. When the folder admits
// no new file but the target exists and may be written, the target is
// written in place instead. Raises
// PlatformError::FileCreate (the file's name and the system's reason) when
// the file cannot be written.

#include <QString>
#include <string>

void WriteFileReplacing(const QString& fileName, const std::string& bytes);
