// The program's three streams: its input, read untranslated, and standard output and error, with CR LF line
// ends.
#ifndef QUILLORN_PLATFORM_STREAM_H
#define QUILLORN_PLATFORM_STREAM_H

#include <stddef.h>
#include <stdint.h>

/// One of the three streams; an output holds its bytes in a fixed buffer, but writes a console at once.
struct stream {
    int handle;
    unsigned char* buffer = nullptr; // an output's; the input has none
    bool open = true;                // not closed, and the handle is the stream's own
    bool failed = false;             // a read or a write failed: later output is dropped
    bool asked = false;              // an output: whether it is a console is known
    bool console = false;            // an output on a console, written at each call's end
    size_t held = 0;                 // an output's bytes not yet written out
};

/// The input: standard input, unless open_input has opened a file in its place.
extern stream* const input_stream;
/// Standard output, which carries the word list alone.
extern stream* const std_out;
/// Standard error: the progress line and the messages.
extern stream* const std_err;

/// Makes the input the file named, opened untranslated (standard input for null); false if it can't be opened.
bool open_input(const char* name);

/// Reads up to size bytes of the input into bytes: how many, 0 at its end or after a failed read.
size_t read_input(unsigned char* bytes, size_t size);

/// True once a read or a write of the stream has failed.
bool stream_failed(const stream* s);

/// Writes a string; each line feed in it reaches the stream as CR LF.
void put_string(stream* s, const char* text);

/// Writes before, the number in plain decimal and after as one string, with put_string's CR LF rule.
void put_number(stream* s, const char* before, uint16_t value, const char* after);

/// Writes count bytes as they are, with no CR LF rule.
void put_bytes(stream* s, const void* bytes, size_t count);

/// Where the next bytes of an output go in its buffer, room getting how many fit there.
unsigned char* output_room(stream* s, size_t* room);

/// Counts the first count bytes at output_room's place (at most its room) as written.
void output_taken(stream* s, size_t count);

/// Writes out what an output holds; false once any read or write of it has failed.
bool flush_stream(stream* s);

/// Flushes a stream and closes it, a standard one too.
void close_stream(stream* s);

#endif
