// The duplicate-free writer: one line per group of words equal ignoring case.
#include "wordlist.h"

#include "stored.h"

#include "../platform/bits.h"
#include "../platform/stream.h"

namespace {

// Slots written a step: one bit each in a word of the group ends.
constexpr unsigned STEP = 64;

// A word's line copied whole: the 32 bytes at the word, then CR LF over what follows its letters.
constexpr size_t WORD_LINE_ROOM = 34;

// Copies the lines of the words in which, the word at words[k] for bit k,
// into standard output's buffer while it has room for each, and returns the
// bits of those left: all of them when the stream has no buffer to copy into.
// The place in the buffer is kept here, not in the stream, so that the copy
// of a line need not wait for the store of the place after the line before.
uint64_t copy_word_lines(const char* const* words, uint64_t which)
{
    size_t room;
    unsigned char* const buffer = output_room(std_out, &room);
    if (buffer == nullptr || room < WORD_LINE_ROOM)
        return which;
    const size_t last_room = room - WORD_LINE_ROOM;
    size_t pos = 0;
    for (; which != 0 && pos <= last_room; which &= which - 1) {
        unsigned char* at = buffer + pos;
        const size_t length = copy_stored(words[count_low_zeros(which)], at);
        if (length >= 32)
            break;
        at[length] = '\r';
        at[length + 1] = '\n';
        pos += length + 2;
    }
    output_taken(std_out, pos);
    return which;
}

// Writes the line of words[k] for each bit k set in which, the lowest bit
// first. A line that doesn't fit the buffer's room whole is made here and
// handed to the stream, which fills the buffer to its end and writes it out.
void write_lines(const char* const* words, uint64_t which)
{
    while ((which = copy_word_lines(words, which)) != 0) {
        unsigned char line[WORD_LINE_ROOM];
        const size_t length = copy_stored(words[count_low_zeros(which)], line);
        line[length] = '\r';
        line[length + 1] = '\n';
        put_bytes(std_out, line, length + 2);
        which &= which - 1;
    }
}

} // namespace

void write_words(char* const* slots, uint16_t count, const uint64_t* ends)
{
    // The sort has marked the last slot of each group, the word read last of
    // the group, and only those are written: no neighbours are compared again.
    for (unsigned base = 0; base < count; base += STEP)
        write_lines(slots + base, ends[base / STEP]);
}
