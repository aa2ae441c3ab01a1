#pragma once
// Writing a log file without ever damaging an older one.
//
// The whole content goes to a temporary file beside the target, which is then
// renamed over the target. Only when the folder admits no new file while the
// target exists and may be written is the target written in place, and then
// only after its whole new size has been reserved on the disk (and checked
// against the process's file-size limit), so that the old content changes
// only once the new content is sure to fit.
//
// A failure raises PlatformError::FileCreate naming the file and the
// system's reason, followed by what became of an existing file. A file-size
// limit makes the write fail with "File too large" instead of ending the
// program (SIGXFSZ is ignored from the first save on).

#include <QString>
#include <string>

void WriteFileReplacing(const QString& fileName, const std::string& bytes);

// What an error text adds when the older file was left as it was.
inline constexpr const char* kOlderFileUnchanged = " The existing file is unchanged.";
