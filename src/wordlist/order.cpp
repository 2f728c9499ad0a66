// The sort of the table: folded keys of the words, distributed into buckets, with the slots where groups end.
#include "wordlist.h"

#include "table.h"

#include "../platform/bits.h"

#include <stddef.h>
#include <string.h>

namespace {

// The sort works on one 64-bit key a word: six of its letters from some
// offset, a byte each (its low five bits: A and a are 1, Z and z 26, and the
// end of the word 0), the first in the highest byte; below them a bit set
// when the word goes on past those six letters; and below that the word's
// number in the table. No two words of the table are equal ignoring case,
// so words whose keys agree in their letters both go on, and are keyed and
// sorted again on the next six: a word of 31 letters is keyed at most six
// times.
constexpr unsigned KEY_LETTERS = 6;
constexpr unsigned SLOT_BITS = 13;
constexpr uint64_t SLOT = (uint64_t{1} << SLOT_BITS) - 1;
constexpr uint64_t GOES_ON = uint64_t{1} << SLOT_BITS;
constexpr uint64_t LETTERS = ~uint64_t{0} << 16;

static_assert(MAX_WORDS <= SLOT + 1);

// The key's bits above the slot for the letters of a stored word from p on:
// the eight bytes at p, read by table.h's folded; those after the word's end count as 0.
uint64_t key_of(const char* p)
{
    uint64_t v = folded(p);
    v = __builtin_bswap64(v & through_end(v));
    return (v & LETTERS) | ((v & 0xFF00) != 0 ? GOES_ON : 0);
}

// The key of a word whose head, as the table keeps it, is head: its first
// eight letters in lower case, 0 past its end, which cut to five bits are
// the letters that key_of reads.
uint64_t head_key(uint64_t head)
{
    const uint64_t v = __builtin_bswap64(head & BYTES_1F);
    return (v & LETTERS) | ((v & 0xFF00) != 0 ? GOES_ON : 0);
}

// The first two letters of the word of head, five bits each, the first higher: its key's first two bytes.
unsigned head_two(uint64_t head)
{
    return static_cast<unsigned>((head & 31u) << 5 | (head >> 8 & 31u));
}

// The first distribution puts the words in 1,024 buckets by their first two letters (head_two).
constexpr unsigned FIRST_BUCKETS = 1024;

// A bucket of at most this many keys is kept in order as each key is put in,
// by insertion; a longer one is distributed again, since insertion into it
// could cost as much as the square of its length.
constexpr unsigned SHORT_RUN = 32;

// A bucket's floor when it is too long to keep in order.
constexpr uint16_t UNORDERED = 0xFFFF;
static_assert(MAX_WORDS < UNORDERED);

// A distribution's n buckets are two arrays: next, where each one's next key
// goes, and floor, how far down a key put in may move to keep it in order.

// Turns the sizes in next into where each of the n buckets begins, and sets their floors.
void place_buckets(uint16_t* next, uint16_t* floor, unsigned n)
{
    unsigned begin = 0;
    for (unsigned d = 0; d < n; ++d) {
        const unsigned size = next[d];
        next[d] = static_cast<uint16_t>(begin);
        floor[d] = size <= SHORT_RUN ? static_cast<uint16_t>(begin) : UNORDERED;
        begin += size;
    }
}

// Puts key into bucket d, after the keys put in before it or, in a short bucket, among them in order.
void put_key(uint64_t* keys, uint16_t* next, const uint16_t* floor, unsigned d, uint64_t key)
{
    unsigned at = next[d]++;
    // The keys read are those of the bucket put in before, above its floor;
    // cppcheck takes them for the array's unwritten rest.
    // cppcheck-suppress uninitvar
    for (; at > floor[d] && keys[at - 1] > key; --at)
        keys[at] = keys[at - 1];
    keys[at] = key;
}

void sort_keys(uint64_t* keys, unsigned n, uint64_t* room);

// The words' keys, and the room a bucket is distributed through: off the
// stack, and touched only as far as the words reach.
uint64_t word_keys[MAX_WORDS];
uint64_t spare[MAX_WORDS];

// Sorts each of the n buckets too long to have been kept in order as it was filled.
void sort_long_buckets(uint64_t* keys, const uint16_t* next, const uint16_t* floor, unsigned n, uint64_t* room)
{
    unsigned begin = 0;
    for (unsigned d = 0; d < n; ++d) {
        if (floor[d] == UNORDERED)
            sort_keys(keys + begin, next[d] - begin, room);
        begin = next[d];
    }
}

// A distribution below the first takes five bits of the keys: 32 buckets.
constexpr unsigned DIGIT_BITS = 5;
constexpr unsigned BUCKETS = 1u << DIGIT_BITS;

// Sorts n keys, all different: when they are not in order already, they are
// distributed through the room into buckets on the five bits from the
// highest that differs among them down, in the order they come. Each
// distribution below is on lower bits, so no key is distributed more than 13
// times, and no input makes the sort quadratic.
void sort_keys(uint64_t* keys, unsigned n, uint64_t* room)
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

    uint16_t next[BUCKETS] = {};
    uint16_t floor[BUCKETS];
    for (unsigned i = 0; i < n; ++i) {
        room[i] = keys[i];
        ++next[keys[i] >> shift & (BUCKETS - 1)];
    }
    place_buckets(next, floor, BUCKETS);
    for (unsigned i = 0; i < n; ++i)
        put_key(keys, next, floor, room[i] >> shift & (BUCKETS - 1), room[i]);
    sort_long_buckets(keys, next, floor, BUCKETS, room);
}

// Sorts the n keys of words that agree in all their letters before offset,
// where the letters of the keys agree too: they all go on, since no two
// words of the table are equal, and are keyed and sorted on the next letters.
void sort_ties(uint64_t* keys, unsigned n, unsigned offset, char* const* words);

// Sorts on the letters after offset each run of the n sorted keys whose letters agree.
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
    sort_keys(keys, n, spare);
    sort_runs(keys, n, offset, words);
}

} // namespace

void sort_words(word_table& table)
{
    const unsigned count = table.distinct;
    char** const words = table.words;
    const uint64_t* const heads = table.heads;
    // The first keys are made from the words' heads, which the table keeps
    // beside them: one pass counts their first two letters, and a second puts
    // each word's key in its bucket of those.
    uint16_t next[FIRST_BUCKETS] = {};
    uint16_t floor[FIRST_BUCKETS];
    for (unsigned i = 0; i < count; ++i)
        ++next[head_two(heads[i])];
    place_buckets(next, floor, FIRST_BUCKETS);
    for (unsigned i = 0; i < count; ++i)
        put_key(word_keys, next, floor, head_two(heads[i]), head_key(heads[i]) | i);
    sort_long_buckets(word_keys, next, floor, FIRST_BUCKETS, spare);
    sort_runs(word_keys, count, 0, words);

    // The words in the keys' order, over the keys already read, and then back into the table.
    auto* sorted = reinterpret_cast<unsigned char*>(word_keys);
    for (unsigned i = 0; i < count; ++i) {
        char* word = words[word_keys[i] & SLOT];
        memcpy(sorted + i * sizeof word, &word, sizeof word);
    }
    memcpy(words, word_keys, count * sizeof(char*));
}
