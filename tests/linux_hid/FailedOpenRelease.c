/* Loaded just before umockdev's preload library into every process that runs
 * under the mocked kernel. umockdev 0.17's open() wrapper connects a socket to
 * the node's ioctl handler even when the open itself failed, and files it
 * under descriptor -1: one socket and one slot of its fixed table of 50 per
 * failed open of a /dev path, until the table overflows and it aborts the
 * process. A device unplugged between a listing and an open makes such an
 * open fail, as it may on a real kernel, so a long unplug churn hits this.
 * Its close() wrapper releases whatever is filed under a descriptor, so a
 * failed open here is followed by close(-1), which gives that entry back. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

static int Released(int fd) {
    if (fd < 0) {
        const int e = errno;
        close(-1);
        errno = e;
    }
    return fd;
}

#define NEXT(name, type)     \
    static type next_##name; \
    if (next_##name == NULL) next_##name = (type)dlsym(RTLD_NEXT, #name)

typedef int (*OpenFn)(const char*, int, ...);
typedef int (*Open2Fn)(const char*, int);

static mode_t ModeOf(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0; }

int open(const char* path, int flags, ...) {
    NEXT(open, OpenFn);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return Released(next_open(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
    NEXT(open64, OpenFn);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return Released(next_open64(path, flags, mode));
}

int __open_2(const char* path, int flags) {
    NEXT(__open_2, Open2Fn);
    return Released(next___open_2(path, flags));
}

int __open64_2(const char* path, int flags) {
    NEXT(__open64_2, Open2Fn);
    return Released(next___open64_2(path, flags));
}
