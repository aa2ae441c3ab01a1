#pragma once
// Keeps the memory of long captures and saves returnable to the system.
//
// A receive pane of millions of values is one large buffer that grows, and a
// save builds a log of several megabytes and frees it again. glibc's malloc
// raises its mmap threshold to the size of the largest mapped block freed so
// far (up to 32 MB), so after the first large save such buffers came from the
// heap instead, and the holes they left when they grew or were freed stayed
// resident for the rest of the run. With the threshold fixed, every large
// buffer is a mapping of its own: growing it remaps it in place, freeing it
// returns it at once.

// Fixes the allocator's mmap threshold; call once at start, before the window.
void KeepLargeBuffersMapped();

// Hands the free pages inside the heap back to the system when it goes out
// of scope (after a save, whether the save succeeded or not).
class ReturnFreedHeapOnExit {
public:
    ReturnFreedHeapOnExit() = default;
    ~ReturnFreedHeapOnExit();
    ReturnFreedHeapOnExit(const ReturnFreedHeapOnExit&) = delete;
    ReturnFreedHeapOnExit& operator=(const ReturnFreedHeapOnExit&) = delete;
};
