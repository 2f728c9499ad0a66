// The duplicate-free writer: one line per group of words equal ignoring case.
#include "wordlist.h"

#include "../platform/stream.h"

std::uint16_t skip_duplicates(char* const* slots, std::uint16_t count, std::uint16_t start)
{
    std::uint16_t j = start;
    // Each slot is compared with its neighbour, never with the first of the
    // run, by the comparison of words as the heap holds them.
    while (j + 1u < count && same_stored(slots[j], slots[j + 1]))
        ++j;
    return j;
}

void write_words(char** slots, std::uint16_t count)
{
    // The last slot of each run is the one written.
    for (std::uint16_t start = 0; start < count;) {
        const std::uint16_t last = skip_duplicates(slots, count, start);
        put_word_line(std_out, slots[last]);
        start = static_cast<std::uint16_t>(last + 1);
    }
}
