// The word reader: splits the input into words of ASCII letters and stores each on the heap.
#include "wordlist.h"

#include "../platform/bytes.h"
#include "../platform/heap.h"
#include "../platform/process.h"
#include "../platform/scan.h"
#include "../platform/stream.h"

#include <cstring>

namespace {

// The heap copy of a word of at most 31 letters whose length is known: the
// reader has counted it, so it is not counted again.
char* copy_word(const char* word, std::size_t length)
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

} // namespace

std::int16_t get_word(stream* input, char* buffer, std::int16_t size)
{
    const std::size_t room = static_cast<std::size_t>(size);
    std::size_t n = 0;
    for (;;) {
        // The letters already in the stream's buffer are taken straight from it,
        // each byte once and in order, as read_byte would hand them out.
        std::size_t held;
        const unsigned char* bytes = pending_bytes(input, &held);
        const std::size_t k = copy_letters(bytes, held < room - n ? held : room - n, buffer + n);
        n += k;
        if (n == room) {
            // The last letter stored filled the word: it is dropped, and the next call starts after it.
            skip_bytes(input, k);
            buffer[room - 1] = '\0';
            return static_cast<std::int16_t>(room - 1);
        }
        if (k < held) {
            // The byte that stopped the letters is a separator; it is read too.
            skip_bytes(input, k + 1);
            buffer[n] = '\0';
            return static_cast<std::int16_t>(n);
        }
        skip_bytes(input, k);

        // The buffer is spent: the stream refills it, or reports the end.
        if (!fill_buffer(input)) {
            if (n == 0)
                return -1;
            buffer[n] = '\0';
            return static_cast<std::int16_t>(n);
        }
    }
}

char* save_word(const char* word)
{
    return copy_word(word, std::strlen(word));
}

namespace {

// Stores a word's heap copy in the next slot; null is a heap that has none.
void keep_word(stream* input, char** slots, std::uint16_t& count, char* word)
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
// each, as get_word would take them: a word's letters and the separator after
// them are read, or a full buffer's worth of letters whose last is dropped.
// Each is copied straight into the heap's room for its block, 32 bytes at a
// time, and the block is cut to its length. Separators are passed over; each
// would give get_word's 0. Stops near the end of the buffer, or when the heap
// offers no room, and returns how far it read.
std::size_t take_whole_words(stream* input, char** slots, std::uint16_t& count, const unsigned char* bytes,
                             std::size_t held)
{
    constexpr std::size_t room = WORD_BUF_SIZE;
    std::size_t at = count_separators(bytes, held);
    while (held - at > room) {
        unsigned char* block = heap_room();
        if (block == nullptr)
            break;
        const std::size_t k = copy_word_run(bytes + at, block);
        const std::size_t n = k < room ? k : room - 1;
        at += k < room ? k + 1 : room;
        block[n] = '\0';
        keep_word(input, slots, count, static_cast<char*>(heap_take(n + 1)));
        at += count_separators(bytes + at, held - at);
    }
    return at;
}

} // namespace

std::uint16_t read_words(stream* input, char** slots)
{
    char buffer[WORD_BUF_SIZE];
    std::uint16_t count = 0;
    for (;;) {
        std::size_t held;
        const unsigned char* bytes = pending_bytes(input, &held);
        skip_bytes(input, take_whole_words(input, slots, count, bytes, held));

        // Near the end of the buffer, across its refill, and whenever the heap
        // must be asked for each block, get_word goes on.
        std::int16_t n = get_word(input, buffer, WORD_BUF_SIZE);
        if (n < 0)
            break;
        if (n > 0)
            keep_word(input, slots, count, copy_word(buffer, static_cast<std::size_t>(n)));
    }
    // A failed read ends the input like its real end; it must not pass for a whole list.
    if (stream_failed(input))
        give_up(input, "\ncan't read input\n");
    return count;
}
