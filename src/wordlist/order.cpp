// Case-insensitive word order and the sort of the table.
#include "wordlist.h"

#include "../platform/sort.h"

namespace {

// A to Z become a to z; every other byte, the NUL included, stays as it is.
// Done without a branch: the sort spends most of its time here.
inline unsigned fold(unsigned char c)
{
    return c + (static_cast<unsigned>(c - 'A') < 26u ? 0x20u : 0u);
}

} // namespace

std::int16_t compare_words(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        unsigned x = fold(*p);
        unsigned y = fold(*q);
        if (x != y)
            return static_cast<std::int16_t>(static_cast<int>(x) - static_cast<int>(y));
        if (x == 0)
            return 0;
    }
}

std::int16_t compare_entries(const void* a, const void* b)
{
    return compare_words(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

void sort_words(char** slots, std::uint16_t count)
{
    sort_array(slots, count, sizeof *slots, compare_entries);
}
