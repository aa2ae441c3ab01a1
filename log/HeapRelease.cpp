#include "log/HeapRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// glibc's own starting value; fixed, it no longer grows after a large free.
constexpr int kMmapThresholdBytes = 128 * 1024;

}  // namespace

void KeepLargeBuffersMapped() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
#endif
}

ReturnFreedHeapOnExit::~ReturnFreedHeapOnExit() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
