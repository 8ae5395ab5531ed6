// A simulated network share: an LD_PRELOAD library that adds a fixed delay
// (QUORVATH_DELAY_US microseconds, default 500) to every open, stat, read and
// close a program makes through the C library, and to every folder listing it
// starts. The delay sleeps, so concurrent requests overlap as they do on a
// share; the local disk's own cost comes on top.
//   LD_PRELOAD=build/bench/bench/libdelay_shim.so QUORVATH_DELAY_US=500 PROGRAM...
// Calls the C library makes internally (opendir's own openat, realpath's lstat)
// are not seen; the listing is delayed once per opendir/fdopendir instead.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static long delayNs = -1;

static void delay(void) {
    if (delayNs < 0) {
        const char* v = getenv("QUORVATH_DELAY_US");
        delayNs = (v ? atol(v) : 500) * 1000L;
    }
    struct timespec ts = {delayNs / 1000000000L, delayNs % 1000000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

#define NEXT(name) static __typeof__(name)* next_##name; if (!next_##name) next_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

#define OPEN_LIKE(name, ...)                                                   \
    int name(__VA_ARGS__, int flags, ...) {                                    \
        mode_t mode = 0;                                                       \
        if (flags & (O_CREAT | O_TMPFILE)) {                                   \
            va_list ap;                                                        \
            va_start(ap, flags);                                               \
            mode = va_arg(ap, mode_t);                                         \
            va_end(ap);                                                        \
        }                                                                      \
        NEXT(name);                                                            \
        delay();                                                               \
        return OPEN_CALL;                                                      \
    }

#define OPEN_CALL next_open(path, flags, mode)
OPEN_LIKE(open, const char* path)
#undef OPEN_CALL
#define OPEN_CALL next_open64(path, flags, mode)
OPEN_LIKE(open64, const char* path)
#undef OPEN_CALL
#define OPEN_CALL next_openat(dirfd, path, flags, mode)
OPEN_LIKE(openat, int dirfd, const char* path)
#undef OPEN_CALL
#define OPEN_CALL next_openat64(dirfd, path, flags, mode)
OPEN_LIKE(openat64, int dirfd, const char* path)
#undef OPEN_CALL

int close(int fd) { NEXT(close); delay(); return next_close(fd); }
ssize_t read(int fd, void* buf, size_t n) { NEXT(read); delay(); return next_read(fd, buf, n); }
ssize_t pread(int fd, void* buf, size_t n, off_t off) { NEXT(pread); delay(); return next_pread(fd, buf, n, off); }
ssize_t pread64(int fd, void* buf, size_t n, off64_t off) { NEXT(pread64); delay(); return next_pread64(fd, buf, n, off); }
int stat(const char* p, struct stat* st) { NEXT(stat); delay(); return next_stat(p, st); }
int lstat(const char* p, struct stat* st) { NEXT(lstat); delay(); return next_lstat(p, st); }
int fstat(int fd, struct stat* st) { NEXT(fstat); delay(); return next_fstat(fd, st); }
int fstatat(int dirfd, const char* p, struct stat* st, int flags) { NEXT(fstatat); delay(); return next_fstatat(dirfd, p, st, flags); }
int stat64(const char* p, struct stat64* st) { NEXT(stat64); delay(); return next_stat64(p, st); }
int lstat64(const char* p, struct stat64* st) { NEXT(lstat64); delay(); return next_lstat64(p, st); }
int fstat64(int fd, struct stat64* st) { NEXT(fstat64); delay(); return next_fstat64(fd, st); }
int fstatat64(int dirfd, const char* p, struct stat64* st, int flags) { NEXT(fstatat64); delay(); return next_fstatat64(dirfd, p, st, flags); }
int statx(int dirfd, const char* p, int flags, unsigned mask, struct statx* st) { NEXT(statx); delay(); return next_statx(dirfd, p, flags, mask, st); }
DIR* opendir(const char* p) { NEXT(opendir); delay(); return next_opendir(p); }
DIR* fdopendir(int fd) { NEXT(fdopendir); delay(); return next_fdopendir(fd); }
