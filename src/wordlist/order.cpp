// Case-insensitive word order and the sort of the table.
#include "wordlist.h"

#include "../platform/sort.h"

namespace {

struct fold_table {
    unsigned char byte[256];
};

// A to Z become a to z; every other byte, the NUL included, stays as it is.
constexpr fold_table make_fold_table()
{
    fold_table t{};
    for (unsigned c = 0; c < 256; ++c)
        t.byte[c] = static_cast<unsigned char>(c - 'A' < 26u ? c + 0x20u : c);
    return t;
}

// Folding by table lookup has no branch; the comparison loop spends its time here.
constexpr fold_table FOLD = make_fold_table();

// The indexes are unsigned: clang warns of a char subscript.
static_assert(FOLD.byte[unsigned{'A'}] == 'a' && FOLD.byte[unsigned{'Z'}] == 'z'
              && FOLD.byte[unsigned{'@'}] == '@' && FOLD.byte[unsigned{'['}] == '[');
static_assert(FOLD.byte[unsigned{'a'}] == 'a' && FOLD.byte[0] == 0 && FOLD.byte[0xC1] == 0xC1);

// The radix sort's buckets for one byte of a word, in the order compare_words
// gives them: the end of the word, the bytes that fold to below a, the 26
// letters, the bytes above z. The reader stores letters only; a word holding
// other bytes still sorts right, by a comparison sort of the two mixed buckets.
constexpr unsigned END = 0;
constexpr unsigned BELOW_A = 1;
constexpr unsigned ABOVE_Z = 28;
constexpr unsigned BUCKETS = 29;

struct bucket_table {
    unsigned char of[256];
};

constexpr bucket_table make_bucket_table()
{
    bucket_table t{};
    for (unsigned c = 1; c < 256; ++c) {
        const unsigned folded = FOLD.byte[c];
        t.of[c] = static_cast<unsigned char>(folded < 'a'       ? BELOW_A
                                                 : folded > 'z' ? ABOVE_Z
                                                                : folded - 'a' + 2);
    }
    return t;
}

constexpr bucket_table BUCKET = make_bucket_table();

static_assert(BUCKET.of[0] == END && BUCKET.of[unsigned{'@'}] == BELOW_A && BUCKET.of[unsigned{'['}] == BELOW_A
              && BUCKET.of[unsigned{'`'}] == BELOW_A && BUCKET.of[unsigned{'{'}] == ABOVE_Z
              && BUCKET.of[0x80] == ABOVE_Z);
static_assert(BUCKET.of[unsigned{'a'}] == 2 && BUCKET.of[unsigned{'A'}] == 2 && BUCKET.of[unsigned{'z'}] == 27
              && BUCKET.of[unsigned{'Z'}] == 27);

constexpr bool is_letter_bucket(unsigned b)
{
    return b - 2 < 26u;
}

// The first pass sorts on the first two bytes at once, into BUCKETS squared
// buckets; a word whose first byte is not a letter has its second counted as
// END, so that only its first byte decides its bucket.
constexpr unsigned PAIR_BUCKETS = BUCKETS * BUCKETS;

// Runs this short are finished by insertion sort: a pass over the buckets would cost more.
constexpr std::uint16_t SHORT_RUN = 16;

// Tables this long start with the two-byte pass: shorter ones leave most of its buckets empty.
constexpr std::uint16_t PAIR_PASS_FROM = 256;

unsigned bucket_at(const char* word, std::uint16_t depth)
{
    return BUCKET.of[static_cast<unsigned char>(word[depth])];
}

unsigned pair_bucket(const char* word)
{
    const unsigned first = bucket_at(word, 0);
    return first * BUCKETS + (is_letter_bucket(first) ? bucket_at(word, 1) : END);
}

// Sorts n words that agree, case ignored, in their first depth bytes, all of
// them letters: the comparison starts after them. Stable: a word moves only
// past words that order after it.
void insertion_sort(char** slots, std::uint16_t n, std::uint16_t depth)
{
    for (std::uint16_t p = 1; p < n; ++p) {
        char* word = slots[p];
        std::uint16_t q = p;
        for (; q > 0 && compare_words(word + depth, slots[q - 1] + depth) < 0; --q)
            slots[q] = slots[q - 1];
        slots[q] = word;
    }
}

// Counts the words of each bucket into size.
template <unsigned B, class Key>
void count_buckets(char* const* slots, std::uint16_t n, std::uint16_t* size, Key key)
{
    for (unsigned b = 0; b < B; ++b)
        size[b] = 0;
    for (std::uint16_t i = 0; i < n; ++i)
        ++size[key(slots[i])];
}

// Turns the sizes of the buckets into where each begins (next) and ends (end) once distributed.
template <unsigned B> void place_buckets(std::uint16_t* next, std::uint16_t* end)
{
    std::uint16_t begin = 0;
    for (unsigned b = 0; b < B; ++b) {
        const std::uint16_t size = next[b];
        next[b] = begin;
        begin = static_cast<std::uint16_t>(begin + size);
        end[b] = begin;
    }
}

// Moves the slots into their buckets in place, in bucket order. Each word
// taken from a slot not yet settled goes to its bucket's next free slot, and
// the word found there goes on in turn, until one belongs in the slot the
// cycle began at. A bucket is handed to finish as soon as it is whole, with
// its first slot, its length and its number: later cycles never reach it.
template <unsigned B, class Key, class Finish>
void distribute(char** slots, std::uint16_t* next, const std::uint16_t* end, Key key, Finish finish)
{
    std::uint16_t begin = 0;
    for (unsigned b = 0; b < B; ++b) {
        while (next[b] < end[b]) {
            char* word = slots[next[b]];
            for (unsigned k = key(word); k != b; k = key(word)) {
                char* displaced = slots[next[k]];
                slots[next[k]++] = word;
                word = displaced;
            }
            slots[next[b]++] = word;
        }
        finish(slots + begin, static_cast<std::uint16_t>(end[b] - begin), b);
        begin = end[b];
    }
}

void sort_from(char** slots, std::uint16_t n, std::uint16_t depth);

// Sorts a bucket of words that agree up to depth, case ignored, and whose last
// agreeing byte fell in bucket b: words that ended there are all equal.
void finish_bucket(char** slots, std::uint16_t n, unsigned b, std::uint16_t depth)
{
    if (n < 2 || b == END)
        return;
    if (is_letter_bucket(b))
        sort_from(slots, n, depth);
    else
        sort_array(slots, n, sizeof *slots, compare_entries);
}

// Distributes the words on the byte at depth, finishes each bucket, and
// returns BUCKETS; unless every word falls in one bucket: then the slots stay
// as they are and it returns that bucket.
unsigned split_at(char** slots, std::uint16_t n, std::uint16_t depth)
{
    std::uint16_t next[BUCKETS];
    std::uint16_t end[BUCKETS];
    const auto key = [depth](const char* word) { return bucket_at(word, depth); };
    count_buckets<BUCKETS>(slots, n, next, key);
    const unsigned first = key(slots[0]);
    if (next[first] == n)
        return first;
    place_buckets<BUCKETS>(next, end);
    distribute<BUCKETS>(slots, next, end, key, [depth](char** bucket, std::uint16_t size, unsigned b) {
        finish_bucket(bucket, size, b, static_cast<std::uint16_t>(depth + 1));
    });
    return BUCKETS;
}

// Sorts n words that agree, case ignored, in their first depth bytes, all of
// them letters. Words that agree further go one byte deeper in the same call,
// so a common word repeated many times costs one pass per letter and no stack.
void sort_from(char** slots, std::uint16_t n, std::uint16_t depth)
{
    for (; n > SHORT_RUN; ++depth) {
        const unsigned b = split_at(slots, n, depth);
        if (!is_letter_bucket(b)) {
            if (b != BUCKETS)
                finish_bucket(slots, n, b, depth + 1);
            return;
        }
    }
    insertion_sort(slots, n, depth);
}

// The bucket that decides how a bucket of the two-byte pass is finished: the
// second byte's when the first is a letter, else the first byte's.
unsigned deciding_bucket(unsigned pair)
{
    const unsigned first = pair / BUCKETS;
    return is_letter_bucket(first) ? pair % BUCKETS : first;
}

// The first pass, on two bytes at once, for tables long enough to fill many of its buckets.
void sort_pairs(char** slots, std::uint16_t n)
{
    std::uint16_t next[PAIR_BUCKETS];
    std::uint16_t end[PAIR_BUCKETS];
    count_buckets<PAIR_BUCKETS>(slots, n, next, pair_bucket);
    place_buckets<PAIR_BUCKETS>(next, end);
    distribute<PAIR_BUCKETS>(slots, next, end, pair_bucket, [](char** bucket, std::uint16_t size, unsigned p) {
        finish_bucket(bucket, size, deciding_bucket(p), 2);
    });
}

} // namespace

std::int16_t compare_words(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    unsigned x;
    unsigned y;
    // One test for both ends of the loop: a difference, or the NUL of both words.
    do {
        x = FOLD.byte[*p++];
        y = FOLD.byte[*q++];
        // NOLINTNEXTLINE(readability-implicit-bool-conversion): & of the two tests is meant: one branch.
    } while ((x == y) & (x != 0));
    return static_cast<std::int16_t>(static_cast<int>(x) - static_cast<int>(y));
}

std::int16_t compare_entries(const void* a, const void* b)
{
    return compare_words(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

void sort_words(char** slots, std::uint16_t count)
{
    if (count >= PAIR_PASS_FROM)
        sort_pairs(slots, count);
    else
        sort_from(slots, count, 0);
}
