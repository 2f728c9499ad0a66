// The fault seams: the linker sends the library's calls of heap_alloc, heap_room, os_read,
// os_write and os_exit here (--wrap), and each goes on to the real one unless a fault says otherwise.
#include "faults.h"

#include "platform/heap.h"
#include "platform/os.h"
#include "platform/stream.h"

#include <limits.h>

// The real functions, and the wrappers that the linker puts in their place.
extern "C" {
void* __real_heap_alloc(size_t size);
unsigned char* __real_heap_room();
long __real_os_read(int handle, void* buffer, size_t size);
long __real_os_write(int handle, const void* buffer, size_t size);
[[noreturn]] void __real_os_exit(int status);

void* __wrap_heap_alloc(size_t size);
unsigned char* __wrap_heap_room();
long __wrap_os_read(int handle, void* buffer, size_t size);
long __wrap_os_write(int handle, const void* buffer, size_t size);
[[noreturn]] void __wrap_os_exit(int status);
}

namespace {

unsigned long heap_requests = 0;
unsigned long refuse_first = 0;
unsigned long refuse_last = 0;
size_t byte_limit = 0;
size_t bytes_granted = 0;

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

bool heap_armed()
{
    return refuse_first != 0 || byte_limit != 0;
}

bool heap_refused(size_t size)
{
    ++heap_requests;
    if (refuse_first != 0 && heap_requests >= refuse_first && heap_requests <= refuse_last)
        return true;
    return byte_limit != 0 && size > byte_limit - bytes_granted;
}

bool output_refused(int handle, const void* bytes, size_t size)
{
    const bool rest = bytes == rest_at && size == rest_size;
    return handle == OS_STDOUT && !rest && output_fault_from != 0 && ++output_writes >= output_fault_from
        && output_writes <= output_fault_last;
}

// A standard stream as the process starts with it: open, its buffer not chosen yet.
void restart_stream(stream* s, int handle, bool reading)
{
    *s = stream{};
    s->open = true;
    s->handle = handle;
    s->reading = reading;
}

} // namespace

void* __wrap_heap_alloc(size_t size)
{
    if (!heap_armed())
        return __real_heap_alloc(size);
    if (heap_refused(size))
        return nullptr;
    void* block = __real_heap_alloc(size);
    if (block != nullptr)
        bytes_granted += size;
    return block;
}

unsigned char* __wrap_heap_room()
{
    // Room filled in place would be a request that no fault sees: while one is
    // armed every block comes from heap_alloc.
    return heap_armed() ? nullptr : __real_heap_room();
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

void fail_heap(unsigned long first, unsigned long last)
{
    refuse_first = first;
    refuse_last = last;
    heap_requests = 0;
}

void limit_heap(unsigned long limit)
{
    byte_limit = limit;
    bytes_granted = 0;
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
    fail_heap(0, 0);
    limit_heap(0);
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
    restart_stream(std_in, OS_STDIN, true);
    restart_stream(std_out, OS_STDOUT, false);
    restart_stream(std_err, OS_STDERR, false);
}
