// The letter scans in portable C++: eight bytes at a time in a 64-bit word.
#include "scan.h"

#include "bits.h"

#include <stdint.h>
#include <string.h>

namespace {

constexpr bool is_letter(unsigned c)
{
    return ((c | 0x20u) - 'a') < 26u;
}

constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;
constexpr uint64_t HIGH_BITS = EVERY_BYTE * 0x80u;

// The high bit of each byte of the result is set where that byte of w is a letter.
// Each byte is tested on its own, with no carry or borrow from its neighbours:
// with the case bit set, a letter is a byte above 0x60 and below 0x7B whose high
// bit is clear.
constexpr uint64_t letter_bytes(uint64_t w)
{
    const uint64_t y = w | EVERY_BYTE * 0x20u;
    const uint64_t low = y & EVERY_BYTE * 0x7Fu;
    const uint64_t below_7b = EVERY_BYTE * (0x7Fu + 0x7Bu) - low;
    const uint64_t above_60 = low + EVERY_BYTE * (0x7Fu - 0x60u);
    return below_7b & above_60 & ~y & HIGH_BITS;
}

static_assert(letter_bytes(0x40'41'5A'5B'60'61'7A'7Bu) == 0x00'80'80'00'00'80'80'00u);
static_assert(letter_bytes(0xC1'E1'FA'DA'30'2D'0D'0Au) == 0);

// The index of the first byte, in memory order, whose high bit is set in found (not 0).
constexpr size_t first_marked(uint64_t found)
{
    if constexpr (LOW_BYTE_FIRST)
        return count_low_zeros(found) / 8;
    else
        return count_high_zeros(found) / 8;
}

uint64_t load8(const unsigned char* p)
{
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of each byte of the result is set where that byte of w is not 0, with no carry between bytes.
constexpr uint64_t nonzero_bytes(uint64_t w)
{
    return (((w & EVERY_BYTE * 0x7Fu) + EVERY_BYTE * 0x7Fu) | w) & HIGH_BITS;
}

static_assert(nonzero_bytes(0x00'01'7F'80'FF'00'00'20u) == 0x00'80'80'80'80'00'00'80u);

READS_PAST_WORDS uint64_t load8_past(const unsigned char* p)
{
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

} // namespace

size_t count_separators(const unsigned char* p, size_t n)
{
    size_t i = 0;
    for (; n - i >= 8; i += 8)
        if (uint64_t found = letter_bytes(load8(p + i)); found != 0)
            return i + first_marked(found);
    while (i < n && !is_letter(p[i]))
        ++i;
    return i;
}

size_t copy_letters(const unsigned char* p, size_t n, char* out)
{
    size_t i = 0;
    for (; n - i >= 8; i += 8) {
        const uint64_t w = load8(p + i);
        memcpy(out + i, &w, sizeof w);
        if (uint64_t stop = ~letter_bytes(w) & HIGH_BITS; stop != 0)
            return i + first_marked(stop);
    }
    for (; i < n && is_letter(p[i]); ++i)
        out[i] = static_cast<char>(p[i]);
    return i;
}

uint64_t letter_mask(const unsigned char* p)
{
    uint64_t mask = 0;
    for (size_t i = 0; i < 64; i += 8) {
        const uint64_t found = letter_bytes(load8(p + i));
        // The high bit of each byte gathered into eight bits, the first byte
        // in memory lowest; a big-endian word holds that byte highest.
        uint64_t bits;
        if constexpr (LOW_BYTE_FIRST) {
            bits = ((found >> 7) * 0x0102040810204080u) >> 56;
        } else {
            bits = 0;
            for (unsigned b = 0; b < 8; ++b)
                bits |= (found >> (63 - 8 * b) & 1u) << b;
        }
        mask |= bits << i;
    }
    return mask;
}

size_t copy_word_run(const unsigned char* p, unsigned char* out)
{
    memcpy(out, p, 32);
    size_t i = 0;
    for (; i < 32; i += 8)
        if (uint64_t stop = ~letter_bytes(load8(p + i)) & HIGH_BITS; stop != 0)
            return i + first_marked(stop);
    return 32;
}

READS_PAST_WORDS size_t shared_length(const char* a, const char* b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    // Two letters are the same ignoring case when they differ in the case bit
    // at most; a letter and the NUL never are. The NUL of either word stops
    // the scan as well, so that no byte is read a block past either: a byte
    // that is not a letter may differ from the NUL in the case bit alone.
    for (size_t i = 0;; i += 8) {
        const uint64_t x = load8_past(p + i);
        const uint64_t y = load8_past(q + i);
        const uint64_t differ = nonzero_bytes((x ^ y) & ~(EVERY_BYTE * 0x20u));
        if (uint64_t stop = differ | (~(nonzero_bytes(x) & nonzero_bytes(y)) & HIGH_BITS); stop != 0)
            return i + first_marked(stop);
    }
}

READS_PAST_WORDS uint64_t letters_key(const char* word)
{
    const auto* p = reinterpret_cast<const unsigned char*>(word);
    uint64_t key = 0;
    bool ended = false;
    for (size_t i = 0; i < 8; ++i) {
        ended = ended || p[i] == 0;
        key = key << 8 | (ended ? 0u : p[i] | 0x20u);
    }
    return key;
}

READS_PAST_WORDS size_t copy_stored(const char* word, unsigned char* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(word);
    size_t length = 32;
    for (size_t i = 32; i > 0;) {
        i -= 8;
        const uint64_t w = load8_past(p + i);
        memcpy(out + i, &w, sizeof w);
        if (uint64_t nul = ~nonzero_bytes(w) & HIGH_BITS; nul != 0)
            length = i + first_marked(nul);
    }
    return length;
}
