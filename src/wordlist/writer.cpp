// The duplicate-free writer: one line per group of words equal ignoring case.
#include "wordlist.h"

#include "../platform/stream.h"

namespace {

// Slots written a step: one bit each in a word of the group ends.
constexpr unsigned STEP = 64;

} // namespace

void write_words(char* const* slots, uint16_t count, const uint64_t* ends)
{
    // The sort has marked the last slot of each group, the word read last of
    // the group, and only those are written: no neighbours are compared again.
    for (unsigned base = 0; base < count; base += STEP)
        put_word_lines(std_out, slots + base, ends[base / STEP]);
}
