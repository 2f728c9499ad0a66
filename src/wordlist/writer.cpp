// The duplicate-free writer: one line per group of words equal ignoring case.
#include "wordlist.h"

#include "../platform/stream.h"

namespace {

// Slots looked at a step: one bit each in a 64-bit mask.
constexpr unsigned STEP = 64;

// Which of the n slots at slots end their run of equal words, slot k in bit
// k: each slot whose word differs from the next one's, and the table's last,
// which is the last of the n when last_step is set. Each slot is compared
// with its neighbour, as skip_duplicates compares them, and no comparison
// decides a branch: where runs end follows the words, and a branch on it
// would be mispredicted at random. Kept out of line, with registers of its
// own: inlined into the run's one large function, it spilled one each slot.
[[gnu::noinline]] std::uint64_t run_ends(char* const* slots, unsigned n, bool last_step)
{
    const unsigned compared = last_step ? n - 1 : n;
    std::uint64_t ends = last_step ? std::uint64_t{1} << (n - 1) : 0;
    for (unsigned k = 0; k < compared; ++k)
        ends |= static_cast<std::uint64_t>(!same_stored(slots[k], slots[k + 1])) << k;
    return ends;
}

} // namespace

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
    // The last slot of each run is the one written. The ends of the runs
    // among 64 slots are found first, and then those slots are written: the
    // count - 1 comparisons of neighbours that skip_duplicates would make,
    // in one pass.
    for (unsigned base = 0; base < count; base += STEP) {
        const unsigned n = count - base < STEP ? count - base : STEP;
        put_word_lines(std_out, slots + base, run_ends(slots + base, n, base + n == count));
    }
}
