// Buffered streams over the OS layer, with the CR LF rule on every output stream.
#include "stream.h"

#include "heap.h"
#include "os.h"

#include <string.h>

namespace {

// Output buffers hold 1,024 bytes; input is read in larger pieces, since the
// scan over a large input costs little more than the reads themselves.
constexpr size_t OUTPUT_BUFFER_SIZE = 1024;
constexpr size_t INPUT_BUFFER_SIZE = 65536;

// The first reads of an input fill only the start of its buffer: every page of
// the buffer that a read touches costs the process a page fault, which is
// dearer than a few more reads while the input is short. Such a read ends
// where the second page of 4 KiB after the buffer's start ends, so that it
// touches two pages, not three. Once this much has been read the input is a
// long one, and each read fills the whole buffer.
constexpr size_t PAGE = 4096;
constexpr size_t SHORT_READ = 2 * PAGE;
constexpr size_t SHORT_READS_UNTIL = 262144;

// Slots 0 to 2 are the standard streams; the rest are free for named files.
constexpr int MAX_STREAMS = 20;

stream streams[MAX_STREAMS] = {
    {true, OS_STDIN, true, false, false, false, nullptr, 0, 0, 0, 0, {0}},
    {true, OS_STDOUT, false, false, false, false, nullptr, 0, 0, 0, 0, {0}},
    {true, OS_STDERR, false, false, false, false, nullptr, 0, 0, 0, 0, {0}},
};

void init_slot(stream* s, int handle, bool reading)
{
    *s = stream{true, handle, reading, false, false, false, nullptr, 0, 0, 0, 0, {0}};
}

// A console gets no buffer, so that what is written reaches it at once; any
// other stream asks the heap and falls back to the one-byte buffer.
void choose_buffer(stream* s)
{
    s->ready = true;
    // Standard input may be a pipe; a named file that is one was widened as it was opened.
    if (s == &streams[0])
        os_widen_pipe(s->handle);
    size_t want = s->reading ? INPUT_BUFFER_SIZE : OUTPUT_BUFFER_SIZE;
    void* block = os_is_console(s->handle) ? nullptr : heap_alloc(want);
    if (block != nullptr) {
        s->buffer = static_cast<unsigned char*>(block);
        s->size = want;
    } else {
        s->buffer = s->one_byte;
        s->size = 1;
    }
}

long counted_read(stream* s)
{
    size_t want = s->size;
    if (s->taken < SHORT_READS_UNTIL && want > SHORT_READ)
        want = SHORT_READ - reinterpret_cast<uintptr_t>(s->buffer) % PAGE;
    long n = os_read(s->handle, s->buffer, want);
    if (n > 0 && s->taken < SHORT_READS_UNTIL)
        s->taken += static_cast<size_t>(n);
    return n;
}

// Writes every byte, as many writes as it takes; the first failure puts the
// stream in its error state, and all later output to it is dropped.
void write_out(stream* s, const unsigned char* bytes, size_t count)
{
    if (count == 0 || s->failed)
        return;
    while (count > 0) {
        long n = os_write(s->handle, bytes, count);
        if (n < 0) {
            s->failed = true;
            return;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

// Where one call of output puts its bytes: the stream's buffer, or for an
// unbuffered stream a block on the stack that the call writes before it
// returns, so that a console sees whole strings, never a part of one.
struct sink {
    unsigned char* buf;
    size_t cap;
    size_t pos;
};

// The sink of one call to an open stream that has not failed, its buffer
// chosen first: the buffer, or local when the stream is unbuffered.
sink open_sink(stream* s, unsigned char* local, size_t size)
{
    if (!s->ready)
        choose_buffer(s);
    return s->size == 1 ? sink{local, size, 0} : sink{s->buffer, s->size, s->pos};
}

// Copies count bytes into the sink, writing it out each time it is full and
// more is to come; a sink left full is written by the next byte or the flush.
void append(stream* s, sink& out, const char* bytes, size_t count)
{
    while (count > out.cap - out.pos) {
        const size_t part = out.cap - out.pos;
        memcpy(out.buf + out.pos, bytes, part);
        write_out(s, out.buf, out.cap);
        out.pos = 0;
        bytes += part;
        count -= part;
    }
    memcpy(out.buf + out.pos, bytes, count);
    out.pos += count;
}

// Ends one call: what the stack holds is written now, and a buffer keeps its place.
void close_sink(stream* s, const sink& out)
{
    if (out.buf == s->buffer)
        s->pos = out.pos;
    else
        write_out(s, out.buf, out.pos);
}

// The system gives out the lowest handle free, so a file opened on a standard
// stream's handle means that the stream had none: the process started with it
// closed, or the stream has been closed since. The handle is the file's now,
// and closed with it; the standard stream must not close it a second time,
// nor read or write through it, and fails as it would on a closed handle.
void disown_standard_handle(int handle)
{
    for (stream* s = streams; s < streams + 3; ++s) {
        if (s->handle == handle) {
            s->open = false;
            s->failed = true;
        }
    }
}

} // namespace

stream* const std_in = &streams[0];
stream* const std_out = &streams[1];
stream* const std_err = &streams[2];

stream* open_read(const char* name)
{
    for (stream* s = streams + 3; s < streams + MAX_STREAMS; ++s) {
        if (s->open)
            continue;
        int handle = os_open_read(name);
        if (handle < 0)
            return nullptr;
        disown_standard_handle(handle);
        init_slot(s, handle, true);
        return s;
    }
    return nullptr;
}

bool fill_buffer(stream* s)
{
    if (s->at_end || s->failed || !s->open)
        return false;
    if (!s->ready)
        choose_buffer(s);
    long n = counted_read(s);
    s->pos = 0;
    if (n <= 0) {
        s->at_end = true;
        s->failed = n < 0;
        s->end = 0;
        return false;
    }
    s->end = static_cast<size_t>(n);
    return true;
}

bool stream_failed(const stream* s)
{
    return s->failed;
}

void put_string(stream* s, const char* text)
{
    if (s->failed || !s->open)
        return;
    unsigned char local[256];
    sink out = open_sink(s, local, sizeof local);
    // The text is copied a run at a time between its line feeds.
    size_t left = strlen(text);
    for (const char* lf; (lf = static_cast<const char*>(memchr(text, '\n', left))) != nullptr;) {
        const size_t run = static_cast<size_t>(lf - text);
        append(s, out, text, run);
        append(s, out, "\r\n", 2);
        text = lf + 1;
        left -= run + 1;
    }
    append(s, out, text, left);
    close_sink(s, out);
}

void put_bytes(stream* s, const unsigned char* bytes, size_t count)
{
    if (s->failed || !s->open)
        return;
    unsigned char local[256];
    sink out = open_sink(s, local, sizeof local);
    append(s, out, reinterpret_cast<const char*>(bytes), count);
    close_sink(s, out);
}

unsigned char* output_room(stream* s, size_t* room)
{
    // A stream whose buffer is not chosen yet has a size of 0, and its first
    // bytes go through put_string or put_bytes, which choose it; an unbuffered
    // one has a size of 1, and its bytes must be written by the call that
    // hands them over.
    if (!s->open || s->failed || s->size <= 1)
        return nullptr;
    *room = s->size - s->pos;
    return s->buffer + s->pos;
}

void output_taken(stream* s, size_t count)
{
    s->pos += count;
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

bool flush_stream(stream* s)
{
    if (!s->reading && s->ready && s->size > 1) {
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
