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

// The input is scanned a stretch of 64 bytes at a time, and a word's letters
// are measured, hashed and copied WORD_READ bytes at a time from where it
// starts, so that as many bytes past the input lie in the buffer; what they
// hold is left from earlier reads, or 0, and means nothing.
constexpr size_t STRETCH = 64;
constexpr size_t READ_PAST = STRETCH + WORD_READ;

// The input is read 64 KiB at a time, after the letters of a word carried
// from the read before, but its first reads are shorter: every page touched
// costs the process a page fault, which is dearer than a few more reads while
// the input is short. Such a read ends where the scans of it stay within the
// buffer's second page. Once this much has been read the input is a long one.
constexpr size_t INPUT_SIZE = 65536;
constexpr size_t PAGE = 4096;
constexpr size_t SHORT_READ = 2 * PAGE - LONGEST_WORD - READ_PAST;
constexpr size_t SHORT_READS_UNTIL = 262144;

alignas(PAGE) unsigned char buffer[LONGEST_WORD + INPUT_SIZE + READ_PAST];

[[noreturn]] void give_up(const char* message)
{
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
    const size_t n = read_input(buffer + kept, taken < SHORT_READS_UNTIL ? SHORT_READ : INPUT_SIZE);
    taken += n;
    return n == 0 ? 0 : kept + n;
}

} // namespace

// Every call the loop makes is compiled into it, the table's lookup among
// them, but for those kept apart on purpose (a new block, a new seed, the
// scan of a long run of separators).
[[gnu::flatten]] uint16_t read_words(word_table& table)
{
    start_table(table);
    uint16_t count = 0;
    size_t taken = 0;
    size_t held = refill(0, taken);
    // A letter at at starts a word: the byte before it is a separator or a
    // dropped letter, both taken already, or at starts the input.
    size_t at = 0;
    while (held != 0) {
        if (at == held) {
            held = refill(0, taken);
            at = 0;
            continue;
        }
        // The next STRETCH bytes, or what is left of those held, as a mask of their letters.
        const size_t left = held - at;
        uint64_t letters = letter_mask(buffer + at);
        if (left < STRETCH)
            letters &= (uint64_t{1} << left) - 1;
        else if (letters == 0) {
            // A long run of separators is passed over as fast as the scan goes.
            at += STRETCH + count_separators(buffer + at + STRETCH, left - STRETCH);
            continue;
        }
        size_t next = at + (left < STRETCH ? left : STRETCH);
        for (uint64_t starts = letters & ~(letters << 1); starts != 0; starts &= starts - 1) {
            const unsigned first = count_low_zeros(starts);
            const size_t start = at + first;
            // The mask tells where a run ends inside the stretch; one that runs on is measured on its own.
            const uint64_t after = ~letters >> first;
            const size_t run = after != 0 ? count_low_zeros(after) : letter_run(buffer + start);
            const size_t rest = held - start;
            if (run < rest && run <= LONGEST_WORD) {
                take_word(table, count, buffer + start, run);
                next = start + run + 1;
                continue;
            }
            if (run > LONGEST_WORD && rest > LONGEST_WORD) {
                // The cut: the letter after it is read and dropped, and the next
                // stretch starts after it, where a letter starts a word.
                take_word(table, count, buffer + start, LONGEST_WORD);
                next = start + LONGEST_WORD + 1;
                break;
            }
            // The letters go on to the end of what is held: they are carried
            // to the buffer's start, and the input is read on after them.
            memmove(buffer, buffer + start, rest);
            held = refill(rest, taken);
            if (held == 0)
                take_word(table, count, buffer, rest);
            next = 0;
            break;
        }
        at = next;
    }
    // A failed read ends the input like its real end; it must not pass for a whole list.
    if (stream_failed(input_stream))
        give_up("\ncan't read input\n");
    return count;
}
