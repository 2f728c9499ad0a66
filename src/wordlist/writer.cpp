// The writer: the table's words, one line each, copied into standard output's buffer.
#include "wordlist.h"

#include "table.h"

#include "../platform/stream.h"

namespace {

// A word's line copied whole: the 32 bytes at the word, then CR LF over what follows its letters.
constexpr size_t LINE_ROOM = 34;

// Copies the lines of words from first on into standard output's buffer
// while it has room for each, and returns the number of the first word left.
// The place in the buffer is kept here, not in the stream, so that the copy
// of a line need not wait for the store of the place after the line before.
unsigned copy_lines(char* const* words, unsigned first, unsigned count)
{
    size_t room;
    unsigned char* const buffer = output_room(std_out, &room);
    if (room < LINE_ROOM)
        return first;
    const size_t last_room = room - LINE_ROOM;
    size_t pos = 0;
    unsigned k = first;
    for (; k < count && pos <= last_room; ++k) {
        unsigned char* at = buffer + pos;
        const size_t length = copy_stored(words[k], at);
        at[length] = '\r';
        at[length + 1] = '\n';
        pos += length + 2;
    }
    output_taken(std_out, pos);
    return k;
}

} // namespace

void write_words(const word_table& table)
{
    // A line that doesn't fit the buffer's room whole is made here and handed
    // to the stream, which fills the buffer to its end and writes it out.
    unsigned k = 0;
    while ((k = copy_lines(table.words, k, table.distinct)) < table.distinct) {
        unsigned char line[LINE_ROOM];
        const size_t length = copy_stored(table.words[k], line);
        line[length] = '\r';
        line[length + 1] = '\n';
        put_bytes(std_out, line, length + 2);
        ++k;
    }
}
