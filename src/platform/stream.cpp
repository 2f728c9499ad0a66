// The three streams over the OS layer: fixed output buffers, a console written at once, the CR LF rule.
#include "stream.h"

#include "os.h"

#include <string.h>

namespace {

// Output is written out 8 KiB at a time: a long list in few writes.
constexpr size_t OUTPUT_BUFFER_SIZE = 8192;

// Standard output's buffer and standard error's, each from the start of a
// page, so that a run touches no more pages of them than its output fills.
constexpr size_t PAGE = 4096;
static_assert(OUTPUT_BUFFER_SIZE % PAGE == 0);
alignas(PAGE) unsigned char output_buffers[2][OUTPUT_BUFFER_SIZE];

stream streams[3] = {
    {OS_STDIN, true, false, false, nullptr, 0, 0},
    {OS_STDOUT, true, false, false, nullptr, 0, 0},
    {OS_STDERR, true, false, false, nullptr, 0, 0},
};

// An output stream's buffer is chosen at its first bytes: none for a console,
// so that what is written reaches it at once.
void choose_buffer(stream* s)
{
    s->ready = true;
    if (!os_is_console(s->handle)) {
        s->buffer = output_buffers[s - &streams[1]];
        s->size = OUTPUT_BUFFER_SIZE;
    }
}

// Writes every byte, as many writes as it takes; the first failure puts the
// stream in its error state, and all later output to it is dropped.
void write_out(stream* s, const unsigned char* bytes, size_t count)
{
    while (count > 0 && !s->failed) {
        long n = os_write(s->handle, bytes, count);
        if (n < 0) {
            s->failed = true;
            return;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

// Where one call of output puts its bytes: the stream's buffer or, on a
// console, a block on the stack that is written before the call returns, so
// that a console is given whole strings, never a part of one.
struct sink {
    stream* s;
    unsigned char* buf;
    size_t cap;
    size_t pos;
};

// The sink of one call to a stream that is open and has not failed.
sink open_sink(stream* s, unsigned char* local, size_t size)
{
    if (!s->ready)
        choose_buffer(s);
    return s->buffer != nullptr ? sink{s, s->buffer, s->size, s->pos} : sink{s, local, size, 0};
}

// Copies count bytes into the sink, writing it out each time it is full and
// more is to come; a sink left full is written by the next bytes or the flush.
void append(sink& out, const char* bytes, size_t count)
{
    while (count > out.cap - out.pos) {
        const size_t part = out.cap - out.pos;
        memcpy(out.buf + out.pos, bytes, part);
        write_out(out.s, out.buf, out.cap);
        out.pos = 0;
        bytes += part;
        count -= part;
    }
    memcpy(out.buf + out.pos, bytes, count);
    out.pos += count;
}

// Ends one call: the stack's bytes are written now, and a buffer keeps its place.
void close_sink(const sink& out)
{
    if (out.buf == out.s->buffer)
        out.s->pos = out.pos;
    else
        write_out(out.s, out.buf, out.pos);
}

bool writable(const stream* s)
{
    return s->open && !s->failed;
}

} // namespace

stream* const input_stream = &streams[0];
stream* const std_out = &streams[1];
stream* const std_err = &streams[2];

// The system gives out the lowest handle free, so a file opened on a standard
// output's handle means that the process started with it closed. The handle
// is the file's now: the output must not write to it nor close it, and fails
// as it would on a closed handle.
bool open_input(const char* name)
{
    int handle = os_open_read(name);
    if (handle < 0)
        return false;
    for (stream* s = std_out; s <= std_err; ++s) {
        if (s->handle == handle) {
            s->open = false;
            s->failed = true;
        }
    }
    // A file is never widened as a pipe; one that is a named pipe was widened as it was opened.
    *input_stream = stream{handle, true, false, true, nullptr, 0, 0};
    return true;
}

size_t read_input(unsigned char* bytes, size_t size)
{
    stream* s = input_stream;
    if (!writable(s))
        return 0;
    // Standard input may be a pipe, which holds more once widened.
    if (!s->ready) {
        s->ready = true;
        os_widen_pipe(s->handle);
    }
    long n = os_read(s->handle, bytes, size);
    if (n < 0)
        s->failed = true;
    return n > 0 ? static_cast<size_t>(n) : 0;
}

bool stream_failed(const stream* s)
{
    return s->failed;
}

void put_string(stream* s, const char* text)
{
    if (!writable(s))
        return;
    unsigned char local[256];
    sink out = open_sink(s, local, sizeof local);
    // The text is copied a run at a time between its line feeds.
    size_t left = strlen(text);
    for (const char* lf; (lf = static_cast<const char*>(memchr(text, '\n', left))) != nullptr;) {
        const size_t run = static_cast<size_t>(lf - text);
        append(out, text, run);
        append(out, "\r\n", 2);
        text = lf + 1;
        left -= run + 1;
    }
    append(out, text, left);
    close_sink(out);
}

void put_formatted(stream* s, const char* format, uint16_t value)
{
    // At most five digits and the NUL; the text around "%u" keeps its own line ends.
    char digits[6];
    char* d = digits + sizeof digits;
    *--d = '\0';
    do
        *--d = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);

    char text[256];
    size_t n = 0;
    for (const char* p = format; *p != '\0' && n + sizeof digits < sizeof text; ++p) {
        if (p[0] == '%' && p[1] == 'u') {
            for (const char* q = d; *q != '\0'; ++q)
                text[n++] = *q;
            ++p;
        } else {
            text[n++] = *p;
        }
    }
    text[n] = '\0';
    put_string(s, text);
}

void put_bytes(stream* s, const unsigned char* bytes, size_t count)
{
    if (!writable(s))
        return;
    unsigned char local[256];
    sink out = open_sink(s, local, sizeof local);
    append(out, reinterpret_cast<const char*>(bytes), count);
    close_sink(out);
}

unsigned char* output_room(stream* s, size_t* room)
{
    // Before its first bytes a stream's buffering is not chosen yet, and on a
    // console the bytes must be written by the call that hands them over.
    if (!writable(s) || s->buffer == nullptr)
        return nullptr;
    *room = s->size - s->pos;
    return s->buffer + s->pos;
}

void output_taken(stream* s, size_t count)
{
    s->pos += count;
}

bool flush_stream(stream* s)
{
    if (s->buffer != nullptr && s->pos > 0) {
        write_out(s, s->buffer, s->pos);
        s->pos = 0;
    }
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

void close_all_streams()
{
    for (stream& s : streams)
        close_stream(&s);
}
