// The word reader: splits the input into words of ASCII letters and counts each into the table.
#include "wordlist.h"

#include "table.h"

#include "../platform/process.h"
#include "../platform/scan.h"
#include "../platform/stream.h"

#include <string.h>

namespace {

// The longest word; the next letter of a longer run is read and dropped, and
// the letter after it, if any, starts a new word.
constexpr size_t LONGEST_WORD = 31;
static_assert(LONGEST_WORD + 1 == WORD_READ && WORD_READ == LETTER_RUN_READ);

// The input is read into a buffer of 64 KiB, but its first reads fill only
// the start of it: every page a read touches costs the process a page fault,
// which is dearer than a few more reads while the input is short. Such a
// read ends where the buffer's second page ends. Once this much has been
// read the input is a long one, and each read fills the whole buffer.
constexpr size_t INPUT_SIZE = 65536;
constexpr size_t PAGE = 4096;
constexpr size_t SHORT_READ = 2 * PAGE;
constexpr size_t SHORT_READS_UNTIL = 262144;

// A word's letters are scanned, hashed and copied WORD_READ bytes at a time
// from where it starts, so as many bytes past the input lie in the buffer;
// what they hold is left from earlier reads, or 0, and means nothing.
alignas(PAGE) unsigned char buffer[INPUT_SIZE + WORD_READ];

[[noreturn]] void give_up(const char* message)
{
    close_stream(input_stream);
    put_string(std_err, message);
    exit_process(1);
}

// Counts the word of n letters at p into the table; the 5,000th ends the run once it is stored.
void take_word(word_table& table, uint16_t& count, const unsigned char* p, size_t n)
{
    if (!add_word(table, p, n))
        give_up("\ncan't allocate memory\n");
    if (++count >= MAX_WORDS)
        give_up("\ntoo many words\n");
}

// Reads on into the buffer after the kept bytes at its start: the bytes held then, or 0 at the input's end.
size_t refill(size_t kept, size_t& taken)
{
    const size_t want = taken < SHORT_READS_UNTIL ? SHORT_READ - kept : INPUT_SIZE - kept;
    const size_t n = read_input(buffer + kept, want);
    taken += n;
    return n == 0 ? 0 : kept + n;
}

} // namespace

uint16_t read_words(word_table& table)
{
    start_table(table);
    uint16_t count = 0;
    size_t taken = 0;
    size_t held = refill(0, taken);
    size_t at = 0;
    while (held != 0) {
        at += count_separators(buffer + at, held - at);
        const size_t left = held - at;
        if (left == 0) {
            held = refill(0, taken);
            at = 0;
            continue;
        }
        // A word starts at at; the run of letters is measured over the next
        // WORD_READ bytes, and only what is held counts.
        const size_t run = letter_run(buffer + at);
        if (run < left && run <= LONGEST_WORD) {
            take_word(table, count, buffer + at, run);
            at += run + 1;
        } else if (run > LONGEST_WORD && left > LONGEST_WORD) {
            take_word(table, count, buffer + at, LONGEST_WORD);
            at += LONGEST_WORD + 1;
        } else {
            // The letters go on to the end of what is held: they are carried
            // to the buffer's start, and the input is read on after them.
            memmove(buffer, buffer + at, left);
            at = 0;
            held = refill(left, taken);
            if (held == 0)
                take_word(table, count, buffer, left);
        }
    }
    // A failed read ends the input like its real end; it must not pass for a whole list.
    if (stream_failed(input_stream))
        give_up("\ncan't read input\n");
    return count;
}
