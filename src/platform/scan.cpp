// The letter scans, 16 bytes tested at a time in the blocks the build chose for the processor.
#include "scan.h"

#include "bits.h"
#include "block.h"

namespace {

constexpr bool is_letter(unsigned c)
{
    return ((c | 0x20u) - 'a') < 26u;
}

} // namespace

// Inlined into the reader's loop, it has too few registers left: a long run of separators goes 15 % slower.
[[gnu::noinline]] size_t count_separators(const unsigned char* p, size_t n)
{
    size_t i = 0;
    // Between words the first block mostly ends the scan; a long stretch of separators goes 128 bytes a step.
    if (n >= 16) {
        if (unsigned found = letter_bits(load_block(p)); found != 0)
            return count_low_zeros32(found);
        for (i = 16; n - i >= 128; i += 128)
            if (any_letter_in_128(p + i))
                break;
        for (; n - i >= 16; i += 16)
            if (unsigned found = letter_bits(load_block(p + i)); found != 0)
                return i + count_low_zeros32(found);
        // The last block ends at n, its bits for bytes already passed shifted out (all 16 when i is n).
        if (unsigned found = letter_bits(load_block(p + n - 16)) >> (16 - (n - i)); found != 0)
            return i + count_low_zeros32(found);
        return n;
    }
    while (i < n && !is_letter(p[i]))
        ++i;
    return i;
}

size_t letter_run(const unsigned char* p)
{
    const unsigned letters = letter_bits(load_block(p)) | letter_bits(load_block(p + 16)) << 16;
    return count_low_zeros32(~letters);
}

uint64_t letter_mask(const unsigned char* p)
{
    const uint64_t low = letter_bits(load_block(p)) | letter_bits(load_block(p + 16)) << 16;
    const uint64_t high = letter_bits(load_block(p + 32)) | letter_bits(load_block(p + 48)) << 16;
    return low | high << 32;
}
