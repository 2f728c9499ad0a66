// The word table: each word stored once, in blocks of its own, and found again by a hash of its letters.
#include "table.h"

#include "../platform/bits.h"
#include "../platform/block.h"
#include "../platform/bytes.h"
#include "../platform/memory.h"

namespace {

// Words are packed into blocks of this many bytes, each taken from the
// system when the one before is full, so that a short input touches little.
constexpr size_t BLOCK_SIZE = 8192;

constexpr unsigned INDEX_BITS = 14;
static_assert(INDEX_SLOTS == size_t{1} << INDEX_BITS && INDEX_SLOTS > 3 * MAX_WORDS);
static_assert(MAX_WORDS < 0xFFFF, "a word's number + 1 fits an index slot");

// Letters are folded to lower case by setting the case bit of every byte.
constexpr uint64_t CASE_BITS = 0x2020202020202020;

// The hash multiplies by an odd seed. A new word whose probe passes more than
// LONGEST_PROBE taken slots means that the words collide under this seed:
// the index is built again under the next one, at most MOST_SEEDS times in a
// run, so that no input can make every word a long probe.
constexpr uint64_t FIRST_SEED = 0x9E3779B97F4A7C15;
constexpr unsigned LONGEST_PROBE = 32;
constexpr unsigned MOST_SEEDS = 4;

// A word's letters folded to lower case, eight to a part, the first letter
// in the lowest byte; the bytes past the word are 0.
struct folded_word {
    uint64_t part[4];
    size_t parts;
    uint64_t last_mask; // the bytes of the last part that are letters
};

folded_word fold(const unsigned char* p, size_t n)
{
    folded_word w{};
    w.parts = (n + 7) / 8;
    const size_t last = n - 8 * (w.parts - 1);
    w.last_mask = last == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * last)) - 1;
    for (size_t i = 0; i + 1 < w.parts; ++i)
        w.part[i] = bytes_at(p + 8 * i) | CASE_BITS;
    w.part[w.parts - 1] = (bytes_at(p + 8 * (w.parts - 1)) | CASE_BITS) & w.last_mask;
    return w;
}

size_t hash_slot(const folded_word& w, uint64_t seed)
{
    uint64_t h = 0;
    for (size_t i = 0; i < w.parts; ++i) {
        h = (h ^ w.part[i]) * seed;
        h ^= h >> 32;
    }
    return static_cast<size_t>((h * seed) >> (64 - INDEX_BITS));
}

// Whether the stored word s is the word w of n letters, case ignored.
bool same_word(const char* s, const folded_word& w, size_t n)
{
    if (s[n] != '\0')
        return false;
    for (size_t i = 0; i + 1 < w.parts; ++i)
        if ((bytes_at(s + 8 * i) | CASE_BITS) != w.part[i])
            return false;
    return ((bytes_at(s + 8 * (w.parts - 1)) | CASE_BITS) & w.last_mask) == w.part[w.parts - 1];
}

// The index slot that holds w, or the free slot where it goes, and how many taken slots were passed.
size_t find_slot(const word_table& t, const folded_word& w, size_t n, unsigned* passed)
{
    size_t slot = hash_slot(w, t.seed);
    unsigned taken = 0;
    for (uint16_t e; (e = t.index[slot]) != 0 && !same_word(t.words[e - 1], w, n); ++taken)
        slot = (slot + 1) & (INDEX_SLOTS - 1);
    *passed = taken;
    return slot;
}

// Builds the index again under the next seed.
void reseed(word_table& t)
{
    t.seed = (t.seed * 6364136223846793005u + 1442695040888963407u) | 1;
    memset(t.index, 0, sizeof t.index);
    for (uint16_t k = 0; k < t.distinct; ++k) {
        const char* s = t.words[k];
        const size_t n = strlen(s);
        unsigned passed;
        t.index[find_slot(t, fold(reinterpret_cast<const unsigned char*>(s), n), n, &passed)]
            = static_cast<uint16_t>(k + 1);
    }
}

// Room for one more word: a block from the system when the one in use is full.
bool make_room(word_table& t)
{
    if (t.next != nullptr && t.next <= t.end)
        return true;
    auto* block = static_cast<unsigned char*>(memory_block(BLOCK_SIZE));
    if (block == nullptr)
        return false;
    t.next = block;
    // A word may start where its STORED_READ bytes still lie in the block.
    t.end = block + BLOCK_SIZE - STORED_READ;
    return true;
}

// Stores the new word of n letters at letters: the WORD_READ bytes there,
// the NUL, and zeros to STORED_READ, so that every byte a read of it may
// take has a value.
char* store(word_table& t, const unsigned char* letters, size_t n)
{
    unsigned char* at = t.next;
    memcpy(at, letters, WORD_READ);
    at[n] = '\0';
    memset(at + WORD_READ, 0, STORED_READ - WORD_READ);
    t.next = at + n + 1;
    return reinterpret_cast<char*>(at);
}

} // namespace

void start_table(word_table& t)
{
    // A table filled before is emptied; a new one, all zeros, already is.
    if (t.distinct != 0)
        memset(t.index, 0, sizeof t.index);
    t.distinct = 0;
    t.seed = FIRST_SEED;
    t.reseeds = 0;
    t.next = nullptr;
    t.end = nullptr;
}

bool add_word(word_table& t, const unsigned char* letters, size_t n)
{
    const folded_word w = fold(letters, n);
    unsigned passed;
    size_t slot = find_slot(t, w, n, &passed);
    if (uint16_t e = t.index[slot]; e != 0) {
        // A repeat: its form stands for the group from now on.
        copy_short(t.words[e - 1], letters, n);
        return true;
    }
    if (!make_room(t))
        return false;
    if (passed > LONGEST_PROBE && ++t.reseeds <= MOST_SEEDS) {
        reseed(t);
        slot = find_slot(t, w, n, &passed);
    }
    t.words[t.distinct] = store(t, letters, n);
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
