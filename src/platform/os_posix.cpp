// The operating system layer on POSIX: file descriptors and the raw system calls.
#include "os.h"

// The program sets no signal handler, and none survives the exec that starts
// it, so no call here ever fails with EINTR: a signal ends the process, is
// ignored, or stops it, and a call that a stop interrupted resumes by itself.

#include <fcntl.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

int os_open_read(const char* name)
{
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Linux opens a directory for reading but then fails every read of it;
    // refuse it here so that it is reported like any file that can't be opened.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return -1;
    }
    // A named pipe is widened here, where its type is known; a file is never asked.
    if (S_ISFIFO(st.st_mode))
        os_widen_pipe(fd);
    return fd;
}

long os_read(int handle, void* buffer, size_t size)
{
    ssize_t n = read(handle, buffer, size);
    return n < 0 ? -1 : static_cast<long>(n);
}

long os_write(int handle, const void* buffer, size_t size)
{
    ssize_t n = write(handle, buffer, size);
    return n <= 0 ? -1 : static_cast<long>(n);
}

void os_widen_pipe(int handle)
{
#ifdef F_SETPIPE_SZ
    // Linux gives a pipe 64 KiB unless asked; with 1 MiB the writer runs ahead
    // while the reader scans what it has. A handle that is no pipe, or a pipe
    // past the user's limit, refuses it, and stays as it was.
    fcntl(handle, F_SETPIPE_SZ, 1 << 20);
#else
    (void)handle;
#endif
}

void os_close(int handle)
{
    close(handle);
}

bool os_is_console(int handle)
{
    return isatty(handle) == 1;
}

// The 16 random bytes the kernel hands every process, read where they lie,
// with no system call; where there are none, the first value is as good a
// multiplier as any, if a known one. The C library's stack guard is made of
// the same bytes, so they are never given out as they are: a value is a
// product of both halves and the count of calls, which gives away neither
// half, nor the next value.
uint64_t os_random()
{
    // Not 0: initialised, the count lies in a page of data the process writes anyway, not in a page of its own.
    static uint64_t calls = 1;
    uint64_t key[2] = {0, 0x9E3779B97F4A7C15};
    // getauxval gives the bytes' address as a number, as wide as a pointer on every Linux.
    if (const auto* bytes = __builtin_bit_cast(const unsigned char*, getauxval(AT_RANDOM)))
        memcpy(key, bytes, sizeof key);
    return (key[0] + ++calls) * (key[1] | 1);
}

void os_exit(int status)
{
    _exit(status);
}
