// Case-insensitive word order and the sort of the table.
#include "wordlist.h"

#include "stored.h"

#include "../platform/bits.h"

#include <stddef.h>

namespace {

// The radix sort's bucket for a byte of a word: its low five bits. They give
// the end of the word 0 and a letter its place in the alphabet, 1 to 26, in
// either case, the order of compare_stored. A word holds letters only, as the
// reader stores them; any other byte lands in one of the 32 buckets as well,
// so that such a word is never lost or read past its end, though it may be
// left out of order.
constexpr unsigned END = 0;
constexpr unsigned BUCKETS = 32;

static_assert(('A' & 31u) == 1 && ('a' & 31u) == 1 && ('Z' & 31u) == 26 && ('z' & 31u) == 26);

// Runs this short are finished by insertion sort: a pass over the buckets would cost more.
constexpr uint16_t SHORT_RUN = 16;

unsigned bucket_at(const char* word, uint16_t depth)
{
    return static_cast<unsigned char>(word[depth]) & (BUCKETS - 1);
}

// Whether the word with key a and letters from x orders before the one with
// key b and letters from y: by their keys, and when those are equal and the
// words go on past them, by the rest.
bool before(uint64_t a, const char* x, uint64_t b, const char* y)
{
    if (a != b)
        return a < b;
    return (a & 0xFFu) != 0 && compare_stored(x + 8, y + 8) < 0;
}

// Sorts n words, at most SHORT_RUN, that agree, case ignored, in their first
// depth bytes, all of them letters: the comparison starts after them. Each
// word's next eight letters are taken once as a number, and most comparisons
// are of those numbers, left in keys. Stable: a word moves only past words that order after it.
void insertion_sort(char** slots, uint16_t n, uint16_t depth, uint64_t* keys)
{
    for (uint16_t i = 0; i < n; ++i)
        keys[i] = letters_key(slots[i] + depth);
    for (uint16_t p = 1; p < n; ++p) {
        const uint64_t key = keys[p];
        char* word = slots[p];
        uint16_t q = p;
        for (; q > 0 && before(key, word + depth, keys[q - 1], slots[q - 1] + depth); --q) {
            keys[q] = keys[q - 1];
            slots[q] = slots[q - 1];
        }
        keys[q] = key;
        slots[q] = word;
    }
}

// Counts the words of each bucket at depth into size.
void count_buckets(char* const* slots, uint16_t n, uint16_t depth, uint16_t* size)
{
    for (unsigned b = 0; b < BUCKETS; ++b)
        size[b] = 0;
    // Four words a step: the loop's own test and step cost as much as a count.
    uint16_t i = 0;
    for (; n - i >= 4; i = static_cast<uint16_t>(i + 4)) {
        ++size[bucket_at(slots[i], depth)];
        ++size[bucket_at(slots[i + 1], depth)];
        ++size[bucket_at(slots[i + 2], depth)];
        ++size[bucket_at(slots[i + 3], depth)];
    }
    for (; i < n; ++i)
        ++size[bucket_at(slots[i], depth)];
}

// Turns the sizes of the buckets into where each begins (next) and ends (end)
// once distributed, and lists in used the buckets that hold any word, in
// order; returns how many do. Most of the 32 buckets of a short run are
// empty, and the distribution visits only the listed ones.
unsigned place_buckets(uint16_t* next, uint16_t* end, unsigned char* used)
{
    uint16_t begin = 0;
    unsigned listed = 0;
    for (unsigned b = 0; b < BUCKETS; ++b) {
        const uint16_t size = next[b];
        next[b] = begin;
        begin = static_cast<uint16_t>(begin + size);
        end[b] = begin;
        used[listed] = static_cast<unsigned char>(b);
        listed += size != 0 ? 1 : 0;
    }
    return listed;
}

// The room on the sort's stack through which a run of up to SCRATCH words is
// distributed, rather than in place, so that the moves of a pass do not wait
// for each other: on two letters at once, whose 32 × 32 buckets leave few
// words to sort by insertion, or on one when the run is short. A run is done
// with the room before its buckets are sorted, so one room serves every
// depth. Runs that short keep their places in a byte.
constexpr uint16_t SCRATCH = 255;
constexpr unsigned PAIRS = BUCKETS * BUCKETS;

struct sort_room {
    char* words[SCRATCH];
    unsigned char next[PAIRS];
    // The table's first slot, and the bits of the group ends.
    char** table;
    uint64_t* ends;
    // For each slot of a run too long for the room, the slot its word comes
    // from, with the mark of a slot whose word has been moved.
    uint16_t from[MAX_WORDS];
};

constexpr uint16_t MOVED = 0x8000;
static_assert(MAX_WORDS <= MOVED);

// Marks the slot that ends a group: the last of the words equal ignoring case.
void mark_group_end(sort_room& room, char* const* slot)
{
    const auto k = static_cast<unsigned>(slot - room.table);
    room.ends[k / 64] |= uint64_t{1} << (k % 64);
}

// Moves the n slots into their buckets at depth in place, in bucket order,
// each word after those of its bucket that came before it: each slot is told
// where its word comes from, and then each cycle of the moves is followed
// from its first slot.
void distribute_in_place(char** slots, uint16_t n, uint16_t depth, uint16_t* next, sort_room& room)
{
    uint16_t* from = room.from;
    for (uint16_t i = 0; i < n; ++i)
        from[next[bucket_at(slots[i], depth)]++] = i;
    for (unsigned r = 0; r < n; ++r) {
        if ((from[r] & MOVED) != 0)
            continue;
        char* first = slots[r];
        unsigned j = r;
        for (unsigned k = from[j]; k != r; k = from[j]) {
            slots[j] = slots[k];
            from[j] = static_cast<uint16_t>(from[j] | MOVED);
            j = k;
        }
        slots[j] = first;
        from[j] = static_cast<uint16_t>(from[j] | MOVED);
    }
}

// Moves the n slots into their buckets at depth through the room, in bucket
// order, each word after those of its bucket that came before it.
void distribute_through_room(char** slots, uint16_t n, uint16_t depth, uint16_t* next, sort_room& room)
{
    for (uint16_t i = 0; i < n; ++i)
        room.words[next[bucket_at(slots[i], depth)]++] = slots[i];
    for (uint16_t i = 0; i < n; ++i)
        slots[i] = room.words[i];
}

void sort_from(char** slots, uint16_t n, uint16_t depth, sort_room& room);

// Marks where each group of the n words ends, sorted by insertion_sort with keys.
void mark_short_run(char** slots, uint16_t n, uint16_t depth, const uint64_t* keys, sort_room& room)
{
    for (uint16_t k = 0; k + 1 < n; ++k) {
        const bool same = keys[k] == keys[k + 1]
            && ((keys[k] & 0xFFu) == 0 || same_stored(slots[k] + depth + 8, slots[k + 1] + depth + 8));
        if (!same)
            mark_group_end(room, slots + k);
    }
    mark_group_end(room, slots + n - 1);
}

// Sorts each listed bucket on the next byte; words that ended at depth are all equal.
void sort_buckets(char** slots, uint16_t depth, const uint16_t* end, const unsigned char* used, unsigned listed,
                  sort_room& room)
{
    uint16_t begin = 0;
    for (unsigned u = 0; u < listed; ++u) {
        const unsigned b = used[u];
        if (b != END && end[b] - begin > 1)
            sort_from(slots + begin,
                      static_cast<uint16_t>(end[b] - begin),
                      static_cast<uint16_t>(depth + 1),
                      room);
        else
            mark_group_end(room, slots + end[b] - 1);
        begin = end[b];
    }
}

// Whether all n words are the same from depth on, case ignored.
bool all_same(char* const* slots, uint16_t n, uint16_t depth)
{
    for (uint16_t i = 1; i < n; ++i)
        if (!same_stored(slots[0] + depth, slots[i] + depth))
            return false;
    return true;
}

// Runs longer than this, and no longer than the room, are sorted on pairs of letters.
constexpr uint16_t PAIRS_FROM = 48;

// Sorts n words, at most SCRATCH, that agree in their first depth bytes, on
// the pair of letters at depth: its bucket is the pair's number from
// letter_pair, and words that end at depth, or one letter after it, are
// equal within their bucket. The buckets that hold words are marked in a
// bit set, so that the 1,024 are visited only where there are words.
void sort_by_pairs(char** slots, uint16_t n, uint16_t depth, sort_room& room)
{
    unsigned char* next = room.next;
    for (unsigned p = 0; p < PAIRS; ++p)
        next[p] = 0;
    uint64_t held[PAIRS / 64] = {};
    for (uint16_t i = 0; i < n; ++i) {
        const unsigned p = letter_pair(slots[i] + depth);
        ++next[p];
        held[p / 64] |= uint64_t{1} << (p % 64);
    }

    // Where each bucket begins, and the runs of two words and more that go on past the pair.
    unsigned char runs[SCRATCH + 1];
    unsigned listed = 0;
    unsigned begin = 0;
    // All of them in one bucket: no word moves.
    const bool one_bucket = next[letter_pair(slots[0] + depth)] == n;
    for (unsigned w = 0; w < PAIRS / 64; ++w) {
        for (uint64_t bits = held[w]; bits != 0; bits &= bits - 1) {
            const unsigned p = w * 64 + count_low_zeros(bits);
            const unsigned size = next[p];
            next[p] = static_cast<unsigned char>(begin);
            if (size > 1 && p / BUCKETS != END && p % BUCKETS != END) {
                runs[listed++] = static_cast<unsigned char>(begin);
                runs[listed++] = static_cast<unsigned char>(begin + size);
            } else {
                mark_group_end(room, slots + begin + size - 1);
            }
            begin += size;
        }
    }
    if (!one_bucket) {
        for (uint16_t i = 0; i < n; ++i)
            room.words[next[letter_pair(slots[i] + depth)]++] = slots[i];
        for (uint16_t i = 0; i < n; ++i)
            slots[i] = room.words[i];
    }

    for (unsigned u = 0; u < listed; u += 2)
        sort_from(slots + runs[u],
                  static_cast<uint16_t>(runs[u + 1] - runs[u]),
                  static_cast<uint16_t>(depth + 2),
                  room);
}

// Sorts n words, two or more, that agree, case ignored, in their first depth
// bytes, all of them letters. A run that fits the room goes through it, on
// two letters at a time when it is long enough; a longer run is sorted a
// letter at a time in place. While all the words of a run fall in the same
// bucket, the next letter is taken in the same call, so that a run that
// shares many letters costs a count a letter and no stack. Each call deeper
// is a letter or two further into the words, so there are at most 31 below
// this one, and each word is counted and moved a bounded number of times a
// letter: no input makes the sort quadratic.
void sort_from(char** slots, uint16_t n, uint16_t depth, sort_room& room)
{
    // A run of copies of one word, as a text makes, is passed over whole,
    // a short one too: that costs a comparison a word, less than sorting it.
    if (same_stored(slots[0] + depth, slots[n - 1] + depth) && all_same(slots, n, depth)) {
        mark_group_end(room, slots + n - 1);
        return;
    }
    if (n <= SHORT_RUN) {
        uint64_t keys[SHORT_RUN];
        insertion_sort(slots, n, depth, keys);
        mark_short_run(slots, n, depth, keys, room);
        return;
    }
    if (n > PAIRS_FROM && n <= SCRATCH) {
        sort_by_pairs(slots, n, depth, room);
        return;
    }
    uint16_t next[BUCKETS];
    uint16_t end[BUCKETS];
    for (;; ++depth) {
        count_buckets(slots, n, depth, next);
        const unsigned first = bucket_at(slots[0], depth);
        if (next[first] != n) {
            unsigned char used[BUCKETS];
            const unsigned listed = place_buckets(next, end, used);
            if (n <= SCRATCH)
                distribute_through_room(slots, n, depth, next, room);
            else
                distribute_in_place(slots, n, depth, next, room);
            sort_buckets(slots, depth, end, used, listed, room);
            return;
        }
        // All of them ended here: they are equal.
        if (first == END) {
            mark_group_end(room, slots + n - 1);
            return;
        }
    }
}

} // namespace

// Kept out of the caller, so that the room is on the stack only while the sort runs.
[[gnu::noinline]] void sort_words(char** slots, uint16_t count, uint64_t* ends)
{
    for (unsigned w = 0; w < (count + 63u) / 64; ++w)
        ends[w] = 0;
    if (count == 0)
        return;
    sort_room room;
    room.table = slots;
    room.ends = ends;
    if (count == 1)
        mark_group_end(room, slots);
    else
        sort_from(slots, count, 0, room);
}
