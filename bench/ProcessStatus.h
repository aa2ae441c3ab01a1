#pragma once
// Memory figures of a process from /proc/<pid>/status.

#include <sys/types.h>

namespace bench {

// A "Name:   1234 kB" field of /proc/<pid>/status in KiB (pid 0: this
// process), or -1 when the process or the field is not there.
long StatusFieldKiB(pid_t pid, const char* field);

// Resident memory now (VmRSS) and at its peak (VmHWM).
inline long ResidentKiB(pid_t pid = 0) { return StatusFieldKiB(pid, "VmRSS"); }
inline long PeakResidentKiB(pid_t pid = 0) { return StatusFieldKiB(pid, "VmHWM"); }

}  // namespace bench
