// The sort of the table: folded keys of the words, distributed into buckets, with the slots where groups end.
#include "wordlist.h"

#include "stored.h"

#include "../platform/bits.h"

#include <stddef.h>
#include <string.h>

namespace {

// The sort works on one 64-bit key a word: six of its letters from some
// offset, a byte each (its low five bits: A and a are 1, Z and z 26, and the
// end of the word 0), the first in the highest byte; below them a bit set
// when the word goes on past those six letters; and below that the word's
// slot in the table as read. The keys of a table are all different, and
// ordered as their letters are, case ignored, ties by the order of
// reading, so that of each group the word read last ends it. Words that
// share their six letters and go on are keyed and sorted again on the next
// six, so a word of 31 letters is keyed at most six times.
constexpr unsigned KEY_LETTERS = 6;
constexpr unsigned SLOT_BITS = 13;
constexpr uint64_t SLOT = (uint64_t{1} << SLOT_BITS) - 1;
constexpr uint64_t GOES_ON = uint64_t{1} << SLOT_BITS;
constexpr uint64_t LETTERS = ~uint64_t{0} << 16;

static_assert(MAX_WORDS <= SLOT + 1);

// The key's bits above the slot for the letters of a stored word from p on.
// The eight bytes at p are read by stored.h's folded, and those after the
// word's end count as 0; the mark lets a sanitized build inline that read.
READS_PAST_BLOCKS uint64_t key_of(const char* p)
{
    uint64_t v = folded(p);
    v = __builtin_bswap64(v & through_end(v));
    return (v & LETTERS) | ((v & 0xFF00) != 0 ? GOES_ON : 0);
}

// The first distribution puts the words in 1,024 buckets by their first two
// letters (first_two), which for a word of letters are its key's first two bytes.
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
// times, and no input makes the sort quadratic. Copies of a word, whose keys
// differ in the slot alone, stay in the order read, and are left so.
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

struct sort_state {
    // The table as read: a key's slot number indexes it.
    char* const* words;
    uint64_t* ends;
    uint64_t* room;
};

// Clears the marks of slots from to to, which do not end a group: it goes on in the next slot.
void goes_on_from(uint64_t* ends, unsigned from, unsigned to)
{
    while (from < to) {
        const unsigned bit = from % 64;
        const unsigned bits = to - from < 64 - bit ? to - from : 64 - bit;
        ends[from / 64] &= ~((~uint64_t{0} >> (64 - bits)) << bit);
        from += bits;
    }
}

// Whether the n words of the keys are the same from offset on, case ignored.
bool copies(const uint64_t* keys, unsigned n, unsigned offset, const sort_state& s)
{
    const char* first = s.words[keys[0] & SLOT] + offset;
    for (unsigned k = 1; k < n; ++k)
        if (!same_from(first, s.words[keys[k] & SLOT] + offset))
            return false;
    return true;
}

void mark_groups(uint64_t* keys, unsigned n, unsigned offset, unsigned first, sort_state& s);

// Sorts n keys that agree in all their letters, of words that go on past
// offset, on the letters from there, and marks their groups; the first key is
// for the table's slot first. Copies of one word, as a text has many, are a
// group as they stand, and are not keyed again.
void sort_on(uint64_t* keys, unsigned n, unsigned offset, unsigned first, sort_state& s)
{
    if (copies(keys, n, offset, s)) {
        goes_on_from(s.ends, first, first + n - 1);
        return;
    }
    for (unsigned k = 0; k < n; ++k) {
        const uint64_t slot = keys[k] & SLOT;
        keys[k] = key_of(s.words[slot] + offset) | slot;
    }
    sort_keys(keys, n, s.room);
    mark_groups(keys, n, offset, first, s);
}

// Marks the groups of the n sorted keys, their words agreeing in their
// letters before offset, the first key for the table's slot first: every
// slot's mark is set, and cleared where the group goes on. Keys that agree
// in all their letters are one group, unless their words go on: then those
// are sorted on the next letters.
void mark_groups(uint64_t* keys, unsigned n, unsigned offset, unsigned first, sort_state& s)
{
    for (unsigned i = 0; i + 1 < n; ++i) {
        if ((keys[i] ^ keys[i + 1]) >> SLOT_BITS != 0)
            continue;
        unsigned j = i + 2;
        while (j < n && (keys[i] ^ keys[j]) >> SLOT_BITS == 0)
            ++j;
        if ((keys[i] & GOES_ON) == 0)
            goes_on_from(s.ends, first + i, first + j - 1);
        else
            sort_on(keys + i, j - i, offset + KEY_LETTERS, first + i, s);
        i = j - 1;
    }
}

} // namespace

// Kept out of the caller, so that the keys are on the stack only while the sort runs.
[[gnu::noinline]] void sort_words(char** slots, uint16_t count, uint64_t* ends)
{
    // Every slot starts marked as a group's end, and those past the count not.
    for (unsigned w = 0; w < count / 64u; ++w)
        ends[w] = ~uint64_t{0};
    if (count % 64 != 0)
        ends[count / 64] = (uint64_t{1} << (count % 64)) - 1;
    if (count == 0)
        return;
    // The keys, and the room a bucket is distributed through: each is touched only as far as it is used.
    uint64_t keys[MAX_WORDS];
    uint64_t room[MAX_WORDS];

    // The words lie on the heap in the order of the slots. One pass along them
    // counts their first two letters, and a second puts each word's key in
    // its bucket of those.
    uint16_t next[FIRST_BUCKETS] = {};
    uint16_t floor[FIRST_BUCKETS];
    for (unsigned i = 0; i < count; ++i)
        ++next[first_two(slots[i])];
    place_buckets(next, floor, FIRST_BUCKETS);
    for (unsigned i = 0; i < count; ++i)
        put_key(keys, next, floor, first_two(slots[i]), key_of(slots[i]) | i);
    sort_long_buckets(keys, next, floor, FIRST_BUCKETS, room);
    sort_state s{slots, ends, room};
    mark_groups(keys, count, 0, 0, s);

    // The words in the keys' order, over the keys already read, and then back into the slots.
    auto* sorted = reinterpret_cast<unsigned char*>(keys);
    for (unsigned i = 0; i < count; ++i) {
        char* word = slots[keys[i] & SLOT];
        memcpy(sorted + i * sizeof word, &word, sizeof word);
    }
    memcpy(slots, keys, count * sizeof(char*));
}
