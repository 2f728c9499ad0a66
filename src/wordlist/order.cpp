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

// Folding by table lookup has no branch; the sort spends most of its time here.
constexpr fold_table FOLD = make_fold_table();

// The indexes are unsigned: clang warns of a char subscript.
static_assert(FOLD.byte[unsigned{'A'}] == 'a' && FOLD.byte[unsigned{'Z'}] == 'z'
              && FOLD.byte[unsigned{'@'}] == '@' && FOLD.byte[unsigned{'['}] == '[');
static_assert(FOLD.byte[unsigned{'a'}] == 'a' && FOLD.byte[0] == 0 && FOLD.byte[0xC1] == 0xC1);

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
    sort_array(slots, count, sizeof *slots, compare_entries);
}
