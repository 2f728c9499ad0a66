// The operating system underneath the streams: handles, raw reads and writes, exit.
#ifndef QUILLORN_PLATFORM_OS_H
#define QUILLORN_PLATFORM_OS_H

#include <stddef.h>
#include <stdint.h>

/// Handles of the three standard streams.
constexpr int OS_STDIN = 0;
constexpr int OS_STDOUT = 1;
constexpr int OS_STDERR = 2;

/// Opens a file to read untranslated, a named pipe widened; -1 when it can't be opened or read as a file.
int os_open_read(const char* name);

// C linkage, so that a test build can put its fault seams in their place by name (cmake/fault_seams.cmake).

/// Reads up to size bytes: the count read, 0 at end of input, -1 on a failed read.
extern "C" long os_read(int handle, void* buffer, size_t size);

/// Writes up to size bytes: the count written (at least 1), or -1 on a failed write.
extern "C" long os_write(int handle, const void* buffer, size_t size);

/// Lets a pipe that is read hold more, so that its writer seldom waits; leaves other handles as they are.
void os_widen_pipe(int handle);

/// Closes a handle.
void os_close(int handle);

/// True when the handle is a console (a terminal).
bool os_is_console(int handle);

/// 64 bits that whoever makes the program's input can't know, even knowing where its memory lies; new at each
/// call.
uint64_t os_random();

/// Ends the process at once with the status; streams must have been flushed already.
extern "C" [[noreturn]] void os_exit(int status);

#endif
