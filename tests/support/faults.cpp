// The fault seams: the linker sends the library's calls of memory_block, os_read, os_write and
// os_exit here (--wrap), and each goes on to the real one unless a fault says otherwise.
#include "faults.h"

#include "platform/memory.h"
#include "platform/os.h"
#include "platform/stream.h"

#include <limits.h>
#include <stdlib.h>

// The real functions, and the wrappers that the linker puts in their place.
extern "C" {
void* __real_memory_block(size_t size);
long __real_os_read(int handle, void* buffer, size_t size);
long __real_os_write(int handle, const void* buffer, size_t size);
[[noreturn]] void __real_os_exit(int status);

void* __wrap_memory_block(size_t size);
long __wrap_os_read(int handle, void* buffer, size_t size);
long __wrap_os_write(int handle, const void* buffer, size_t size);
[[noreturn]] void __wrap_os_exit(int status);
}

namespace {

unsigned long block_requests = 0;
unsigned long refuse_first = 0;
unsigned long refuse_last = 0;
// Every block granted, so that a harness can give them back between runs; a
// run's words need a few dozen (the harness links no C++ library to grow this).
void* granted[1024];
size_t granted_count = 0;

// One flag arms both seams of the reads.
bool read_fault_armed = false;
unsigned long read_bytes_left = ULONG_MAX;
size_t read_most = 0;

unsigned long output_fault_from = 0;
unsigned long output_fault_last = 0;
unsigned long output_writes = 0;
size_t write_most = 0;
// Where the rest of a write that came back short starts, and its size: the
// stream writes it next, and that is the same write of its bytes, not a new one.
const void* rest_at = nullptr;
size_t rest_size = 0;

exit_catcher caught_by = nullptr;

bool output_refused(int handle, const void* bytes, size_t size)
{
    const bool rest = bytes == rest_at && size == rest_size;
    return handle == OS_STDOUT && !rest && output_fault_from != 0 && ++output_writes >= output_fault_from
        && output_writes <= output_fault_last;
}

// A stream as the process starts with it: open, holding nothing, its console not asked for.
void restart_stream(stream* s, int handle)
{
    *s = stream{.handle = handle, .buffer = s->buffer};
}

} // namespace

void* __wrap_memory_block(size_t size)
{
    ++block_requests;
    if (refuse_first != 0 && block_requests >= refuse_first && block_requests <= refuse_last)
        return nullptr;
    void* block = __real_memory_block(size);
    if (block != nullptr) {
        if (granted_count == sizeof granted / sizeof granted[0])
            abort();
        granted[granted_count++] = block;
    }
    return block;
}

long __wrap_os_read(int handle, void* buffer, size_t size)
{
    if (!read_fault_armed)
        return __real_os_read(handle, buffer, size);
    if (read_bytes_left == 0)
        return -1;
    if (size > read_bytes_left)
        size = read_bytes_left;
    if (read_most != 0 && size > read_most)
        size = read_most;
    const long n = __real_os_read(handle, buffer, size);
    if (n > 0)
        read_bytes_left -= static_cast<unsigned long>(n);
    return n;
}

long __wrap_os_write(int handle, const void* buffer, size_t size)
{
    if (output_refused(handle, buffer, size))
        return -1;
    const long n = __real_os_write(handle, buffer, write_most != 0 && size > write_most ? write_most : size);
    const bool short_write = n > 0 && static_cast<size_t>(n) < size;
    rest_at = short_write ? static_cast<const unsigned char*>(buffer) + n : nullptr;
    rest_size = short_write ? size - static_cast<size_t>(n) : 0;
    return n;
}

void __wrap_os_exit(int status)
{
    if (caught_by != nullptr)
        caught_by(status);
    __real_os_exit(status);
}

void fail_memory(unsigned long first, unsigned long last)
{
    refuse_first = first;
    refuse_last = last;
    block_requests = 0;
}

unsigned long memory_requests()
{
    return block_requests;
}

void release_memory()
{
    while (granted_count > 0)
        free(granted[--granted_count]);
}

void fail_read_after(unsigned long bytes)
{
    read_fault_armed = true;
    read_bytes_left = bytes;
}

void shorten_reads(size_t bytes)
{
    read_fault_armed = true;
    read_most = bytes;
}

void fail_output_from(unsigned long write)
{
    output_fault_from = write;
    output_fault_last = ULONG_MAX;
    output_writes = 0;
}

void fail_output_only(unsigned long write)
{
    fail_output_from(write);
    output_fault_last = write;
}

void shorten_writes(size_t bytes)
{
    write_most = bytes;
}

void catch_exit(exit_catcher catcher)
{
    caught_by = catcher;
}

void disarm_faults()
{
    fail_memory(0, 0);
    read_fault_armed = false;
    read_bytes_left = ULONG_MAX;
    read_most = 0;
    fail_output_from(0);
    shorten_writes(0);
    rest_at = nullptr;
    rest_size = 0;
}

void restart_streams()
{
    restart_stream(input_stream, OS_STDIN);
    restart_stream(std_out, OS_STDOUT);
    restart_stream(std_err, OS_STDERR);
}
