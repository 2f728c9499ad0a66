// The sort of the table: keys of the words' folded letters, distributed into buckets in place.
#include "wordlist.h"

#include "table.h"

#include "../platform/bits.h"

#include <stddef.h>
#include <string.h>

namespace {

// A key is eight letters of a word from some offset, five bits each (0 past
// its end), the first highest, above the word's number. No two words are
// equal, so words whose letters agree are keyed again on the next eight: a
// word of 31 letters is keyed at most four times.
constexpr unsigned KEY_LETTERS = 8;
constexpr unsigned SLOT_BITS = 13;
constexpr uint64_t SLOT = (uint64_t{1} << SLOT_BITS) - 1;
constexpr unsigned LETTERS_AT = 24;

static_assert(MAX_WORDS <= SLOT + 1 && LETTERS_AT >= SLOT_BITS && LETTERS_AT + 5 * KEY_LETTERS == 64);

// The eight letters of folded bytes v (the first lowest) in 40 bits, the first highest: pairs, then fours.
constexpr uint64_t packed_letters(uint64_t v)
{
    constexpr uint64_t LETTER_OF_PAIR = 0x001F001F001F001F;
    constexpr uint64_t PAIR_OF_FOUR = 0x000003FF000003FF;
    v = (v & LETTER_OF_PAIR) << 5 | (v >> 8 & LETTER_OF_PAIR);
    v = (v & PAIR_OF_FOUR) << 10 | (v >> 16 & PAIR_OF_FOUR);
    return (v & 0xFFFFF) << 20 | v >> 32;
}

static_assert(packed_letters(0x0807060504030201)
                  == (1ull << 35 | 2ull << 30 | 3u << 25 | 4u << 20 | 5u << 15 | 6u << 10 | 7u << 5 | 8u),
              "the first letter is the highest");

// The key's letters of a stored word from p on, those past its end 0.
uint64_t key_of(const char* p)
{
    const uint64_t v = folded(p);
    return packed_letters(v & through_end(v)) << LETTERS_AT;
}

// The key's letters of a word's head.
uint64_t head_key(uint64_t head)
{
    return packed_letters(head & BYTES_1F) << LETTERS_AT;
}

// The first distribution is on two letters, 1,024 buckets; those below on five bits.
constexpr unsigned FIRST_DIGIT_BITS = 10;
constexpr unsigned DIGIT_BITS = 5;
constexpr unsigned MOST_BUCKETS = 1u << FIRST_DIGIT_BITS;

// A longer bucket is distributed again: insertion costs the square of its length.
constexpr unsigned SHORT_RUN = 32;

void sort_insertion(uint64_t* keys, unsigned n)
{
    for (unsigned i = 1; i < n; ++i) {
        const uint64_t key = keys[i];
        unsigned at = i;
        for (; at > 0 && keys[at - 1] > key; --at)
            keys[at] = keys[at - 1];
        keys[at] = key;
    }
}

// Moves the n keys in place into the order of their bits-bit digits at shift,
// swapping each into its digit's place; ends[d] gets where digit d's keys end.
void distribute(uint64_t* keys, unsigned n, unsigned shift, unsigned bits, uint16_t* ends)
{
    const unsigned buckets = 1u << bits;
    const uint64_t mask = buckets - 1;
    uint16_t next[MOST_BUCKETS] = {};
    for (unsigned i = 0; i < n; ++i)
        ++next[keys[i] >> shift & mask];
    unsigned begin = 0;
    for (unsigned d = 0; d < buckets; ++d) {
        const unsigned size = next[d];
        next[d] = static_cast<uint16_t>(begin);
        begin += size;
        ends[d] = static_cast<uint16_t>(begin);
    }
    for (unsigned d = 0; d < buckets; ++d) {
        while (next[d] < ends[d]) {
            uint64_t key = keys[next[d]];
            for (unsigned to; (to = static_cast<unsigned>(key >> shift & mask)) != d;) {
                const uint64_t there = keys[next[to]];
                keys[next[to]++] = key;
                key = there;
            }
            keys[next[d]++] = key;
        }
    }
}

void sort_keys(uint64_t* keys, unsigned n);

// Sorts each bucket distribute left.
void sort_buckets(uint64_t* keys, const uint16_t* ends, unsigned buckets)
{
    unsigned begin = 0;
    for (unsigned d = 0; d < buckets; ++d) {
        const unsigned size = ends[d] - begin;
        if (size > SHORT_RUN)
            sort_keys(keys + begin, size);
        else if (size > 1)
            sort_insertion(keys + begin, size);
        begin = ends[d];
    }
}

// Sorts n different keys, unless in order already, on the five bits from the
// highest that differs down. Each level takes lower bits, so no key is
// distributed more than 13 times and no input makes the sort quadratic.
void sort_keys(uint64_t* keys, unsigned n)
{
    uint64_t differ = 0;
    bool ordered = true;
    for (unsigned i = 1; i < n; ++i) {
        differ |= keys[i] ^ keys[0];
        ordered &= keys[i - 1] < keys[i];
    }
    if (ordered)
        return;
    const unsigned high = 63 - count_high_zeros(differ);
    const unsigned shift = high >= DIGIT_BITS - 1 ? high + 1 - DIGIT_BITS : 0;
    uint16_t ends[1u << DIGIT_BITS];
    distribute(keys, n, shift, DIGIT_BITS, ends);
    sort_buckets(keys, ends, 1u << DIGIT_BITS);
}

// Sorts the n keys of words that agree in all their letters up to offset + 8 on the letters after.
void sort_ties(uint64_t* keys, unsigned n, unsigned offset, char* const* words);

// Sorts again each run of the n sorted keys whose letters agree.
void sort_runs(uint64_t* keys, unsigned n, unsigned offset, char* const* words)
{
    for (unsigned i = 1; i < n; ++i) {
        if ((keys[i - 1] ^ keys[i]) >> SLOT_BITS != 0)
            continue;
        unsigned j = i + 1;
        while (j < n && (keys[i] ^ keys[j]) >> SLOT_BITS == 0)
            ++j;
        sort_ties(keys + i - 1, j - i + 1, offset + KEY_LETTERS, words);
        i = j;
    }
}

void sort_ties(uint64_t* keys, unsigned n, unsigned offset, char* const* words)
{
    for (unsigned k = 0; k < n; ++k) {
        const uint64_t slot = keys[k] & SLOT;
        keys[k] = key_of(words[slot] + offset) | slot;
    }
    sort_keys(keys, n);
    sort_runs(keys, n, offset, words);
}

} // namespace

void sort_words(word_table& table)
{
    const unsigned count = table.distinct;
    char** const words = table.words;
    // The heads, which the table needs no more, become the keys, sorted in place.
    uint64_t* const keys = table.heads;
    for (unsigned i = 0; i < count; ++i)
        keys[i] = head_key(keys[i]) | i;
    uint16_t ends[MOST_BUCKETS];
    distribute(keys, count, 64 - FIRST_DIGIT_BITS, FIRST_DIGIT_BITS, ends);
    sort_buckets(keys, ends, MOST_BUCKETS);
    sort_runs(keys, count, 0, words);

    // The words in the keys' order, over the keys read, then back into the table.
    auto* sorted = reinterpret_cast<unsigned char*>(keys);
    for (unsigned i = 0; i < count; ++i) {
        char* word = words[keys[i] & SLOT];
        memcpy(sorted + i * sizeof word, &word, sizeof word);
    }
    memcpy(words, sorted, count * sizeof *words);
}
