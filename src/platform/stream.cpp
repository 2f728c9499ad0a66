// The three streams over the OS layer: fixed output buffers, a console written at once, the CR LF rule.
#include "stream.h"

#include "os.h"

#include <string.h>

namespace {

// 8 KiB a write: a long list in few writes. Each buffer starts a page, so
// that a run touches no more pages of them than its output fills.
constexpr size_t OUTPUT_BUFFER_SIZE = 8192;
alignas(4096) unsigned char out_buffer[OUTPUT_BUFFER_SIZE];
alignas(4096) unsigned char err_buffer[OUTPUT_BUFFER_SIZE];

stream streams[] = {{OS_STDIN}, {OS_STDOUT, out_buffer}, {OS_STDERR, err_buffer}};

// Writes every byte, as many writes as it takes, and none once one has failed.
void write_out(stream* s, const unsigned char* bytes, size_t count)
{
    while (count > 0 && !s->failed) {
        const long n = os_write(s->handle, bytes, count);
        if (n < 0) {
            s->failed = true;
        } else {
            bytes += n;
            count -= static_cast<size_t>(n);
        }
    }
}

// Copies bytes into an output's buffer, writing it out each time it is full and more is to come.
void append(stream* s, const void* bytes, size_t count)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (count > OUTPUT_BUFFER_SIZE - s->held) {
        const size_t part = OUTPUT_BUFFER_SIZE - s->held;
        memcpy(s->buffer + s->held, from, part);
        write_out(s, s->buffer, OUTPUT_BUFFER_SIZE);
        s->held = 0;
        from += part;
        count -= part;
    }
    memcpy(s->buffer + s->held, from, count);
    s->held += count;
}

// Copies a text, each line feed in it as CR LF.
void append_text(stream* s, const char* text)
{
    for (const char* lf; (lf = strchr(text, '\n')) != nullptr; text = lf + 1) {
        append(s, text, static_cast<size_t>(lf - text));
        append(s, "\r\n", 2);
    }
    append(s, text, strlen(text));
}

// A console shows each call's bytes as the call returns: whole strings, never a part of one.
void end_call(stream* s)
{
    if (!s->asked) {
        s->asked = true;
        s->console = os_is_console(s->handle);
    }
    if (s->console)
        flush_stream(s);
}

} // namespace

stream* const input_stream = &streams[0];
stream* const std_out = &streams[1];
stream* const std_err = &streams[2];

// The system gives out the lowest handle free, so a file opened on a standard
// output's handle means that the process started with it closed. The handle
// is the file's now: that output must not write to it nor close it, and fails
// as it would on a closed handle.
bool open_input(const char* name)
{
    // Standard input may be a pipe, which holds more once widened.
    if (name == nullptr) {
        os_widen_pipe(OS_STDIN);
        return true;
    }
    const int handle = os_open_read(name);
    if (handle < 0)
        return false;
    for (stream* s = std_out; s <= std_err; ++s) {
        if (s->handle == handle) {
            s->open = false;
            s->failed = true;
        }
    }
    *input_stream = stream{.handle = handle};
    return true;
}

size_t read_input(unsigned char* bytes, size_t size)
{
    const long n = os_read(input_stream->handle, bytes, size);
    if (n < 0) {
        input_stream->failed = true;
        return 0;
    }
    return static_cast<size_t>(n);
}

bool stream_failed(const stream* s)
{
    return s->failed;
}

void put_string(stream* s, const char* text)
{
    append_text(s, text);
    end_call(s);
}

void put_number(stream* s, const char* before, uint16_t value, const char* after)
{
    // Five digits at most, made from the last.
    char digits[5];
    size_t first = sizeof digits;
    do
        digits[--first] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    append_text(s, before);
    append(s, digits + first, sizeof digits - first);
    append_text(s, after);
    end_call(s);
}

void put_bytes(stream* s, const void* bytes, size_t count)
{
    append(s, bytes, count);
    end_call(s);
}

unsigned char* output_room(stream* s, size_t* room)
{
    *room = OUTPUT_BUFFER_SIZE - s->held;
    return s->buffer + s->held;
}

void output_taken(stream* s, size_t count)
{
    s->held += count;
    end_call(s);
}

bool flush_stream(stream* s)
{
    write_out(s, s->buffer, s->held);
    s->held = 0;
    return !s->failed;
}

void close_stream(stream* s)
{
    if (!s->open)
        return;
    flush_stream(s);
    os_close(s->handle);
    s->open = false;
}
