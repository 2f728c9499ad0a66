// The operating system layer on Windows: C runtime file descriptors, all of them untranslated.
#include "os.h"

#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// The MinGW-w64 start-up expands wildcards in the command line when this is
// set. The operand is one file name, written back as typed when it can't be
// opened, so "*.txt" must reach the program as those five characters.
extern "C" {
int _dowildcard = 0;
}

namespace {

// The C runtime starts the standard descriptors in text mode: CR LF read as LF,
// Ctrl-Z read as the end, LF written as CR LF. The streams do their own CR LF,
// so all three go binary before main runs and before anything touches them.
// A descriptor that isn't open (no console, no redirection) is left alone.
int binary_standard_handles()
{
    for (int fd = OS_STDIN; fd <= OS_STDERR; ++fd)
        if (_get_osfhandle(fd) != -1)
            _setmode(fd, _O_BINARY);
    return 0;
}

[[maybe_unused]] const int standard_handles_ready = binary_standard_handles();

// Whether the last read ended a line; a run reads one input, so one flag serves.
bool last_read_ended_line = true;

} // namespace

int os_open_read(const char* name)
{
    int fd = _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return -1;
    // Windows itself refuses to open a directory this way; the test keeps the
    // refusal where something beneath it (an emulator, a network share) does not.
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFDIR) {
        _close(fd);
        return -1;
    }
    return fd;
}

long os_read(int handle, void* buffer, std::size_t size)
{
    unsigned int want = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
    int n = _read(handle, buffer, want);
    if (n <= 0)
        return n < 0 ? -1 : 0;
    // A console hands over what is typed a line at a time, to a reader that
    // may take it a byte at a time, and there a line that starts with Ctrl-Z
    // ends the input. wine passes such a line on as typed, so the rule is
    // kept here; a Ctrl-Z anywhere else is a byte like any other.
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    bool line_start = last_read_ended_line;
    last_read_ended_line = bytes[n - 1] == '\n';
    if (line_start && bytes[0] == 0x1A && os_is_console(handle))
        return 0;
    return n;
}

long os_write(int handle, const void* buffer, std::size_t size)
{
    unsigned int chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
    int n = _write(handle, buffer, chunk);
    return n <= 0 ? -1 : n;
}

void os_widen_pipe(int)
{
    // A Windows pipe's size is set by the process that makes it.
}

void os_close(int handle)
{
    _close(handle);
}

// _isatty is true of every character device, NUL and serial ports included;
// only a real console answers GetConsoleMode.
bool os_is_console(int handle)
{
    intptr_t os_handle = _get_osfhandle(handle);
    DWORD mode;
    return os_handle != -1 && GetConsoleMode(reinterpret_cast<HANDLE>(os_handle), &mode) != 0;
}

void os_exit(int status)
{
    _exit(status);
}
