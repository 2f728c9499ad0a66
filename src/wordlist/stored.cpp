// The scans of stored words, 16 bytes at a time in the blocks the build chose for the processor.
#include "stored.h"

#include "../platform/bits.h"
#include "../platform/block.h"

namespace {

const unsigned char* bytes_of(const char* word)
{
    return reinterpret_cast<const unsigned char*>(word);
}

} // namespace

size_t shared_length(const char* a, const char* b)
{
    // Two letters are the same ignoring case when they differ in the case bit
    // at most; a letter and the NUL never are. The NUL of either word stops
    // the scan as well, so that no byte is read a block past either: a byte
    // that is not a letter may differ from the NUL in the case bit alone.
    for (size_t i = 0;; i += 16) {
        const block x = load_block_past(bytes_of(a) + i);
        const block y = load_block_past(bytes_of(b) + i);
        if (const unsigned stop = unlike_bits(x, y) | nul_bits(x) | nul_bits(y); stop != 0)
            return i + count_low_zeros32(stop);
    }
}

uint64_t letters_key(const char* word)
{
    const block b = load_block_past(bytes_of(word));
    // The bytes before the NUL, eight at most, are kept: the length is at
    // most 8, with a bit set at byte 8, and the mask says so to an analyser
    // too. The shift is taken in two halves, so that at a length of 8 it
    // shifts the 1 out, with no branch.
    const unsigned length = count_low_zeros32(nul_bits(b) | 0x100u) & 15u;
    const uint64_t kept = (uint64_t{1} << (4 * length) << (4 * length)) - 1;
    return __builtin_bswap64((first_eight(b) | 0x2020202020202020u) & kept);
}

size_t copy_stored(const char* word, unsigned char* out)
{
    const block low = load_block_past(bytes_of(word));
    const block high = load_block_past(bytes_of(word) + 16);
    store_block(out, low);
    store_block(out + 16, high);
    return count_low_zeros32(nul_bits(low) | nul_bits(high) << 16);
}
