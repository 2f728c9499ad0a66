// The copy of a stored word with the bytes after it, 16 bytes at a time in the blocks the build chose.
#include "stored.h"

#include "../platform/bits.h"
#include "../platform/block.h"

size_t copy_stored(const char* word, unsigned char* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(word);
    const block low = load_block_past(p);
    const block high = load_block_past(p + 16);
    store_block(out, low);
    store_block(out + 16, high);
    return count_low_zeros32(nul_bits(low) | nul_bits(high) << 16);
}
