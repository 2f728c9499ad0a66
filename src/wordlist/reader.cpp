// The word reader: splits the input into words of ASCII letters and stores each on the heap.
#include "wordlist.h"

#include "../platform/bits.h"
#include "../platform/bytes.h"
#include "../platform/heap.h"
#include "../platform/process.h"
#include "../platform/scan.h"
#include "../platform/stream.h"

#include <string.h>

namespace {

// Size of the reader's word buffer: 31 letters and the NUL.
constexpr int16_t WORD_BUF_SIZE = 32;

// The heap copy of a word of at most 31 letters whose length is known: the
// reader has counted it, so it is not counted again.
char* copy_word(const char* word, size_t length)
{
    char* block = static_cast<char*>(heap_alloc(length + 1));
    if (block != nullptr)
        copy_short(block, word, length + 1);
    return block;
}

[[noreturn]] void give_up(stream* input, const char* message)
{
    close_stream(input);
    put_string(std_err, message);
    exit_process(1);
}

// Reads the next word into buffer: its length, 0 for a lone separator, or -1 at end of input.
// A run of size letters or more is cut: the size-th letter is read and dropped.
int16_t get_word(stream* input, char* buffer, int16_t size)
{
    const size_t room = static_cast<size_t>(size);
    size_t n = 0;
    for (;;) {
        // The letters already in the stream's buffer are taken straight from it,
        // each byte once and in order, as they would be read one at a time.
        size_t held;
        const unsigned char* bytes = pending_bytes(input, &held);
        const size_t k = copy_letters(bytes, held < room - n ? held : room - n, buffer + n);
        n += k;
        if (n == room) {
            // The last letter stored filled the word: it is dropped, and the next call starts after it.
            skip_bytes(input, k);
            buffer[room - 1] = '\0';
            return static_cast<int16_t>(room - 1);
        }
        if (k < held) {
            // The byte that stopped the letters is a separator; it is read too.
            skip_bytes(input, k + 1);
            buffer[n] = '\0';
            return static_cast<int16_t>(n);
        }
        skip_bytes(input, k);

        // The buffer is spent: the stream refills it, or reports the end.
        if (!fill_buffer(input)) {
            if (n == 0)
                return -1;
            buffer[n] = '\0';
            return static_cast<int16_t>(n);
        }
    }
}

// Stores a word's heap copy in the next slot; null is a heap that has none.
void keep_word(stream* input, char** slots, uint16_t& count, char* word)
{
    if (word == nullptr)
        give_up(input, "\ncan't allocate memory\n");
    slots[count++] = word;
    // The test follows the store: the 5,000th word is kept, then the run ends.
    if (count >= MAX_WORDS)
        give_up(input, "\ntoo many words\n");
}

static_assert(WORD_BUF_SIZE == 32 && HEAP_READ_PAST >= 32, "a run of letters is taken 32 bytes at a time");

// Takes the words that lie whole in the input buffer, with the byte that ends
// each, as get_word would take them, and returns how far it read. The buffer
// is looked at 64 bytes at a time: where its words start follows from which
// of the bytes are letters, and not from where the word before ended, so
// that the words of a stretch are taken independently of each other. Each is
// copied straight into the heap's room for its block, 32 bytes at a time, and
// the block cut to its length. The bytes before a word are separators; each
// would give get_word's 0. A word may run on past the 64 bytes, and the next
// stretch begins after the byte that ended it. Stops near the end of the
// buffer, at a run of letters too long for one word, or where the heap offers
// no room, before the word there.
size_t take_whole_words(stream* input, char** slots, uint16_t& count, const unsigned char* bytes, size_t held)
{
    constexpr size_t stretch = 64;
    constexpr size_t room = WORD_BUF_SIZE;
    size_t at = 0;
    // The byte before at is a separator already read, or at starts the buffer
    // after a word or a dropped letter: a letter at at starts a word.
    while (held - at >= stretch + room) {
        const uint64_t letters = letter_mask(bytes + at);
        if (letters == 0) {
            // A long run of separators is passed over as fast as the scan goes.
            at += stretch + count_separators(bytes + at + stretch, held - at - stretch);
            continue;
        }
        size_t next = at + stretch;
        for (uint64_t starts = letters & ~(letters << 1); starts != 0; starts &= starts - 1) {
            const unsigned first = count_low_zeros(starts);
            const size_t start = at + first;
            unsigned char* block = heap_room();
            if (block == nullptr)
                return start;
            // The mask tells the word's length when its run ends inside the
            // 64 bytes; one that runs on is measured as it is copied.
            const uint64_t after = ~letters >> first;
            size_t n;
            if (after != 0) {
                n = count_low_zeros(after);
                memcpy(block, bytes + start, room);
            } else {
                n = copy_word_run(bytes + start, block);
            }
            if (n >= room)
                return start;
            block[n] = '\0';
            keep_word(input, slots, count, static_cast<char*>(heap_take(n + 1)));
            next = start + n + 1;
        }
        at = next > at + stretch ? next : at + stretch;
    }
    return at;
}

} // namespace

uint16_t read_words(stream* input, char** slots)
{
    char buffer[WORD_BUF_SIZE];
    uint16_t count = 0;
    for (;;) {
        size_t held;
        const unsigned char* bytes = pending_bytes(input, &held);
        size_t at = take_whole_words(input, slots, count, bytes, held);
        // Separators up to the next word, near the buffer's end too, are passed
        // over here; each would give get_word's 0.
        at += count_separators(bytes + at, held - at);
        skip_bytes(input, at);

        // Near the end of the buffer, across its refill, and whenever the heap
        // must be asked for each block, get_word goes on.
        int16_t n = get_word(input, buffer, WORD_BUF_SIZE);
        if (n < 0)
            break;
        if (n > 0)
            keep_word(input, slots, count, copy_word(buffer, static_cast<size_t>(n)));
    }
    // A failed read ends the input like its real end; it must not pass for a whole list.
    if (stream_failed(input))
        give_up(input, "\ncan't read input\n");
    return count;
}
