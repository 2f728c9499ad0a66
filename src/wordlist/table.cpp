// The word table: each word stored once, in blocks of its own, and found again by a hash of its letters.
#include "table.h"

#include "../platform/bits.h"
#include "../platform/block.h"
#include "../platform/bytes.h"
#include "../platform/memory.h"
#include "../platform/os.h"

namespace {

// Blocks are taken as the words fill them, so that a short input touches little.
constexpr size_t BLOCK_SIZE = 8192;

constexpr unsigned INDEX_BITS = 13;
static_assert(INDEX_SLOTS == size_t{1} << INDEX_BITS && 2 * INDEX_SLOTS > 3 * size_t{MAX_WORDS});
static_assert(MAX_WORDS < 0xFFFF, "a word's number + 1 fits an index slot");

// Setting every byte's case bit folds letters to lower case.
constexpr uint64_t CASE_BITS = 0x2020202020202020;

// The hash multiplies by an odd seed, which each run takes from the system's
// random bytes, so that no input can be made whose words collide in the
// index. A probe steps on by 1, 2, 3 and so on slots, which visits every
// slot and keeps apart words whose hashes are near. A new word whose probe
// passes more than LONGEST_PROBE taken slots means that the words collide
// under this seed all the same, by chance or because the seed was known:
// the index is built again under a new seed, of random bytes again, which
// no one can know from the one before.
constexpr unsigned LONGEST_PROBE = 96;

// The first n bytes of v as bytes_at reads them (n at most 8), the rest 0.
uint64_t first_bytes(uint64_t v, size_t n)
{
    return n >= 8 ? v : v & ((uint64_t{1} << (8 * n)) - 1);
}

// A word's first eight letters in lower case, with HEAD_GOES_ON when it has more.
uint64_t head_of(const unsigned char* letters, size_t n)
{
    return first_bytes(bytes_at(letters) | CASE_BITS, n) | (n > 8 ? HEAD_GOES_ON : 0);
}

// Where the eights of letters start that, beside the first, hold every letter
// of a word of n letters (9 to 31) and none past it: 8, 16 and n - 8, each
// moved back to n - 8 where the word ends before it. Three whatever n, so
// that the hash and the comparison take no branch on a word's length.
struct eights {
    size_t second, third, last;
};

eights eights_of(size_t n)
{
    return {n < 16 ? n - 8 : 8, n < 24 ? n - 8 : 16, n - 8};
}

// The index slot of the word of n letters at p with head.
size_t hash_slot(const unsigned char* p, size_t n, uint64_t head, uint64_t seed)
{
    uint64_t h = head * seed;
    if (n > 8) {
        const eights e = eights_of(n);
        h = (h ^ h >> 29 ^ (bytes_at(p + e.second) | CASE_BITS)) * seed;
        h = (h ^ h >> 29 ^ (bytes_at(p + e.third) | CASE_BITS)) * seed;
        h = (h ^ h >> 29 ^ (bytes_at(p + e.last) | CASE_BITS)) * seed;
    }
    return static_cast<size_t>(h >> (64 - INDEX_BITS));
}

// Whether stored s is the word of n letters (over eight) at p, ignoring case,
// given equal heads: a shorter s has its NUL among the letters compared, a
// longer one a letter at n.
bool same_rest(const char* s, const unsigned char* p, size_t n)
{
    const eights e = eights_of(n);
    const uint64_t differ = (bytes_at(s + e.second) ^ bytes_at(p + e.second))
        | (bytes_at(s + e.third) ^ bytes_at(p + e.third)) | (bytes_at(s + e.last) ^ bytes_at(p + e.last));
    return (differ & ~CASE_BITS) == 0 && s[n] == '\0';
}

size_t next_slot(size_t slot, unsigned step)
{
    return (slot + step) & (INDEX_SLOTS - 1);
}

size_t free_slot(const word_table& t, const unsigned char* p, size_t n)
{
    size_t slot = index_slot(p, n, t.seed);
    for (unsigned step = 1; t.index[slot] != 0; ++step)
        slot = next_slot(slot, step);
    return slot;
}

// Builds the index again under the next seed, and returns the free slot
// there of the new word of n letters at p.
[[gnu::noinline]] size_t reseed(word_table& t, const unsigned char* p, size_t n)
{
    t.seed = os_random() | 1;
    memset(t.index, 0, sizeof t.index);
    for (uint16_t k = 0; k < t.distinct; ++k) {
        const auto* s = reinterpret_cast<const unsigned char*>(t.words[k]);
        t.index[free_slot(t, s, strlen(t.words[k]))] = static_cast<uint16_t>(k + 1);
    }
    return free_slot(t, p, n);
}

[[gnu::noinline]] bool new_block(word_table& t)
{
    // The index is zeroed as the first word goes in: a page first read, then written, costs two faults.
    if (t.next == nullptr)
        memset(t.index, 0, sizeof t.index);
    auto* block = static_cast<unsigned char*>(memory_block(BLOCK_SIZE));
    if (block == nullptr)
        return false;
    t.next = block;
    t.end = block + BLOCK_SIZE - STORED_READ;
    return true;
}

// Stores a new word: the STORED_READ bytes at letters, its NUL in place of the byte after it.
char* store(word_table& t, const unsigned char* letters, size_t n)
{
    unsigned char* at = t.next;
    memcpy(at, letters, STORED_READ);
    at[n] = '\0';
    t.next = at + n + 1;
    return reinterpret_cast<char*>(at);
}

} // namespace

void start_table(word_table& t)
{
    // A table filled before is emptied; a new one, all zeros, already is, and
    // its index is written through as its first word goes in.
    if (t.distinct != 0)
        memset(t.index, 0, sizeof t.index);
    t.distinct = 0;
    t.seed = os_random() | 1;
    t.next = nullptr;
    t.end = nullptr;
}

size_t index_slot(const unsigned char* letters, size_t n, uint64_t seed)
{
    return hash_slot(letters, n, head_of(letters, n), seed);
}

bool add_word(word_table& t, const unsigned char* letters, size_t n)
{
    const uint64_t head = head_of(letters, n);
    size_t slot = hash_slot(letters, n, head, t.seed);
    unsigned step = 0;
    for (uint16_t e; (e = t.index[slot]) != 0; slot = next_slot(slot, ++step)) {
        // Equal heads: the same word up to eight letters, or two longer ones.
        char* const stored = t.words[e - 1];
        if (t.heads[e - 1] == head && (n <= 8 || same_rest(stored, letters, n))) {
            copy_short(stored, letters, n);
            return true;
        }
    }
    if ((t.next == nullptr || t.next > t.end) && !new_block(t))
        return false;
    if (step > LONGEST_PROBE)
        slot = reseed(t, letters, n);
    t.words[t.distinct] = store(t, letters, n);
    t.heads[t.distinct] = head;
    t.index[slot] = ++t.distinct;
    return true;
}

size_t copy_stored(const char* word, unsigned char* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(word);
    const block low = load_block(p);
    const block high = load_block(p + 16);
    store_block(out, low);
    store_block(out + 16, high);
    return count_low_zeros32(nul_bits(low) | nul_bits(high) << 16);
}
