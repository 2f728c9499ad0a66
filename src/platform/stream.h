// Byte streams: untranslated input taken from the buffer, text output with CR LF line ends.
#ifndef QUILLORN_PLATFORM_STREAM_H
#define QUILLORN_PLATFORM_STREAM_H

#include <stddef.h>
#include <stdint.h>

/// One open stream. Its buffer comes from the heap on first use; when the heap
/// has none, or the stream is a console, it works through a one-byte buffer.
struct stream {
    bool open;             // the slot holds an open stream
    int handle;            // the OS handle
    bool reading;          // an input stream
    bool ready;            // the buffer has been chosen
    bool at_end;           // end of input seen: every later read reports it again
    bool failed;           // a read or write failed; output to it is dropped from then on
    unsigned char* buffer; // heap block, or one_byte when unbuffered
    size_t size;           // capacity of buffer
    size_t pos;            // next byte to hand out (input) or to fill (output)
    size_t end;            // input: bytes held in buffer
    size_t taken;          // input: bytes read so far, up to the point where reads grow to the whole buffer
    unsigned char one_byte[1];
};

/// The standard streams.
extern stream* const std_in;
extern stream* const std_out;
extern stream* const std_err;

/// Opens a named file for reading, untranslated; null when it can't be opened.
stream* open_read(const char* name);

/// Refills an input stream's spent buffer: false at end of input or after a failed read.
bool fill_buffer(stream* s);

/// The bytes read into the buffer and not handed out yet; count gets how many (0 before the first read).
inline const unsigned char* pending_bytes(const stream* s, size_t* count)
{
    *count = s->end - s->pos;
    return s->buffer + s->pos;
}

/// Hands out count of the pending bytes: the next pending byte is the one after them.
inline void skip_bytes(stream* s, size_t count)
{
    s->pos += count;
}

/// True once a read or a write on the stream has failed.
bool stream_failed(const stream* s);

/// Writes a string; each line feed in it reaches the stream as CR LF.
void put_string(stream* s, const char* text);

/// Writes count bytes as they are, with no CR LF rule.
void put_bytes(stream* s, const unsigned char* bytes, size_t count);

/// Where the next bytes of an output stream go in its buffer, room getting how many fit there; null
/// before its first bytes, when it is unbuffered (a console, or the heap had no buffer), or has failed.
unsigned char* output_room(stream* s, size_t* room);

/// Counts the first count bytes at output_room's place (count at most its room) as written.
void output_taken(stream* s, size_t count);

/// Writes format with its one "%u" replaced by value in plain decimal.
void put_formatted(stream* s, const char* format, uint16_t value);

/// Writes out what an output stream holds; false when any write to it has failed.
bool flush_stream(stream* s);

/// Flushes an output stream and closes the stream, standard ones included.
void close_stream(stream* s);

/// Flushes and closes every open stream; the process exit calls it.
void close_all_streams();

#endif
