// The operating system layer on Windows: the wide start-up, and C runtime file descriptors kept untranslated.

// rand_s is declared only when asked for, before any header of the C library.
#define _CRT_RAND_S

#include "os.h"

#include <limits.h>
#include <stdlib.h>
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

// The arguments as main got them, and the wide ones they were made from.
int argument_count = 0;
char** narrow_arguments = nullptr;
wchar_t** wide_arguments = nullptr;

// The code page an argument's bytes are written in: the ANSI code page when
// every character of it has its own form there, which gives the very bytes
// the C runtime's narrow arguments hold; otherwise UTF-8, which holds any
// character. The ANSI form of such a name would have '?' or a look-alike (A
// for a macron A) in its place, and could name another file. When the ANSI
// code page is UTF-8 itself the first call fails, as it takes no such test.
UINT argument_code_page(const wchar_t* wide)
{
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lossy);
    return size > 0 && !lossy ? CP_ACP : CP_UTF8;
}

// The bytes of one argument with their NUL, in its code page.
int narrow_size(const wchar_t* wide)
{
    return WideCharToMultiByte(argument_code_page(wide), 0, wide, -1, nullptr, 0, nullptr, nullptr);
}

// The arguments as NUL-terminated bytes, in one block with the vector that
// points at them and ends in a null. The C runtime's own start-up has taken
// far more memory than this before; a refusal here ends the run at once.
char** narrow_vector(int argc, wchar_t** wide)
{
    size_t vector_size = (static_cast<size_t>(argc) + 1) * sizeof(char*);
    size_t size = vector_size;
    for (int i = 0; i < argc; ++i)
        size += static_cast<size_t>(narrow_size(wide[i]));
    auto** vector = static_cast<char**>(malloc(size));
    if (vector == nullptr) {
        const char message[] = "can't allocate memory\r\n";
        os_write(OS_STDERR, message, sizeof message - 1);
        os_exit(1);
    }
    char* bytes = reinterpret_cast<char*>(vector) + vector_size;
    for (int i = 0; i < argc; ++i) {
        int n = narrow_size(wide[i]);
        WideCharToMultiByte(argument_code_page(wide[i]), 0, wide[i], -1, bytes, n, nullptr, nullptr);
        vector[i] = bytes;
        bytes += n;
    }
    vector[argc] = nullptr;
    return vector;
}

// The wide name an argument was made from, or null for a name from anywhere else.
const wchar_t* wide_argument(const char* name)
{
    for (int i = 0; i < argument_count; ++i)
        if (narrow_arguments[i] == name)
            return wide_arguments[i];
    return nullptr;
}

} // namespace

// The program's main, called as the C runtime calls it; C++ forbids naming it in a call.
int program_main(int argc, char** argv) __asm__("main");
extern "C" int wmain(int argc, wchar_t** argv);

// The entry point the C runtime calls when the program is linked with
// -municode: the arguments split from the wide command line by the same rules
// as main's. main gets them as bytes, and a file operand among them is opened
// by the wide name it came from, so that a name in any script opens.
extern "C" int wmain(int argc, wchar_t** argv)
{
    argument_count = argc;
    wide_arguments = argv;
    narrow_arguments = narrow_vector(argc, argv);
    return program_main(argc, narrow_arguments);
}

int os_open_read(const char* name)
{
    // A name that is not an argument is taken in the ANSI code page, as _open takes it.
    const wchar_t* wide = wide_argument(name);
    int flags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
    int fd = wide != nullptr ? _wopen(wide, flags) : _open(name, flags);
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

long os_read(int handle, void* buffer, size_t size)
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

long os_write(int handle, const void* buffer, size_t size)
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

// The system's random bytes, through msvcrt.dll's rand_s (the C runtime finds
// them where an old msvcrt.dll lacks it). Should it fail, the performance
// counter is still mixed in: never the same twice, and its low bits, when
// the run gets here, are known to no one outside.
uint64_t os_random()
{
    unsigned int high = 0;
    unsigned int low = 0;
    rand_s(&high);
    rand_s(&low);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (uint64_t{high} << 32 | low) ^ static_cast<uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u;
}

void os_exit(int status)
{
    _exit(status);
}
