#include "log/HeapRelease.h"

// Any C library header names the library; without one __GLIBC__ is not yet
// defined and the allocator settings below would silently drop out.
#include <cstdlib>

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
