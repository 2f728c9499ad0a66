// The letter scans with SSE2, which every x86-64 processor has: 16 bytes tested at a time.
#include "scan.h"

#include "bits.h"

#include <emmintrin.h>

namespace {

constexpr bool is_letter(unsigned c)
{
    return ((c | 0x20u) - 'a') < 26u;
}

__m128i load16(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Each byte's distance above 'a' once the case bit is set, modulo 256: a letter
// is exactly a byte whose distance is 25 or less.
__m128i distance(__m128i v)
{
    return _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
}

// One bit for each byte of the 16 whose distance is 25 or less, the first byte in bit 0.
unsigned near_bits(__m128i d)
{
    const __m128i z = _mm_set1_epi8(25);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(d, z), z)));
}

unsigned letter_bits(const unsigned char* p)
{
    return near_bits(distance(load16(p)));
}

// The least distance, byte by byte, of the four blocks of 16 at p.
__m128i least_distance(const unsigned char* p)
{
    const __m128i a = _mm_min_epu8(distance(load16(p)), distance(load16(p + 16)));
    const __m128i b = _mm_min_epu8(distance(load16(p + 32)), distance(load16(p + 48)));
    return _mm_min_epu8(a, b);
}

unsigned first_bit(unsigned bits)
{
    return count_low_zeros32(bits);
}

void store16(unsigned char* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// One bit for each NUL byte of the 16, the first byte in bit 0.
unsigned nul_bits(__m128i v)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}

READS_PAST_WORDS __m128i load16_past(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

} // namespace

size_t count_separators(const unsigned char* p, size_t n)
{
    size_t i = 0;
    // Between the words of a text there are a few separators: the first block
    // mostly ends the scan. Beyond it a long stretch of separators is passed
    // 128 bytes a step, where the least distance of eight blocks tells whether
    // any of their bytes is a letter.
    if (n >= 16) {
        if (unsigned found = letter_bits(p); found != 0)
            return first_bit(found);
        for (i = 16; n - i >= 128; i += 128)
            if (near_bits(_mm_min_epu8(least_distance(p + i), least_distance(p + i + 64))) != 0)
                break;
        for (; n - i >= 16; i += 16)
            if (unsigned found = letter_bits(p + i); found != 0)
                return i + first_bit(found);
        if (i == n)
            return n;
        // The last block ends at the end of the bytes; its bits for bytes already passed are shifted out.
        if (unsigned found = letter_bits(p + n - 16) >> (16 - (n - i)); found != 0)
            return i + first_bit(found);
        return n;
    }
    while (i < n && !is_letter(p[i]))
        ++i;
    return i;
}

uint64_t letter_mask(const unsigned char* p)
{
    const uint64_t low = letter_bits(p) | letter_bits(p + 16) << 16;
    const uint64_t high = letter_bits(p + 32) | letter_bits(p + 48) << 16;
    return low | high << 32;
}

size_t copy_word_run(const unsigned char* p, unsigned char* out)
{
    const __m128i low = load16(p);
    const __m128i high = load16(p + 16);
    store16(out, low);
    store16(out + 16, high);
    const unsigned letters = letter_bits(p) | letter_bits(p + 16) << 16;
    return count_low_zeros32(~letters);
}

READS_PAST_WORDS size_t shared_length(const char* a, const char* b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    // Two letters are the same ignoring case when they differ in the case bit
    // at most; a letter and the NUL never are. The NUL of either word stops
    // the scan as well, so that no byte is read a block past either: a byte
    // that is not a letter may differ from the NUL in the case bit alone.
    const __m128i case_bit_clear = _mm_set1_epi8(static_cast<char>(~0x20));
    for (size_t i = 0;; i += 16) {
        const __m128i x = load16_past(p + i);
        const __m128i y = load16_past(q + i);
        const __m128i same
            = _mm_cmpeq_epi8(_mm_and_si128(_mm_xor_si128(x, y), case_bit_clear), _mm_setzero_si128());
        const unsigned stop = ~static_cast<unsigned>(_mm_movemask_epi8(same)) | nul_bits(x) | nul_bits(y);
        if ((stop & 0xFFFFu) != 0)
            return i + first_bit(stop);
    }
}

READS_PAST_WORDS uint64_t letters_key(const char* word)
{
    const __m128i v = load16_past(reinterpret_cast<const unsigned char*>(word));
    // The bytes before the NUL, eight at most, are kept: the length is at
    // most 8, with a bit set at byte 8, and the mask says so to an analyser
    // too. The shift is taken in two halves, so that at a length of 8 it
    // shifts the 1 out, with no branch.
    const unsigned length = first_bit(nul_bits(v) | 0x100u) & 15u;
    const uint64_t kept = (uint64_t{1} << (4 * length) << (4 * length)) - 1;
    const auto letters = static_cast<uint64_t>(_mm_cvtsi128_si64(v)) | 0x2020202020202020u;
    return __builtin_bswap64(letters & kept);
}

READS_PAST_WORDS size_t copy_stored(const char* word, unsigned char* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(word);
    const __m128i low = load16_past(p);
    const __m128i high = load16_past(p + 16);
    store16(out, low);
    store16(out + 16, high);
    return count_low_zeros32(nul_bits(low) | nul_bits(high) << 16);
}

size_t copy_letters(const unsigned char* p, size_t n, char* out)
{
    size_t i = 0;
    for (; n - i >= 16; i += 16) {
        const __m128i v = load16(p + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        if (unsigned stop = ~near_bits(distance(v)) & 0xFFFFu; stop != 0)
            return i + first_bit(stop);
    }
    if (i == n)
        return n;
    if (n >= 16) {
        // The last block, copied over the end of what was copied before, as the same bytes.
        const __m128i v = load16(p + n - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), v);
        if (unsigned stop = (~near_bits(distance(v)) & 0xFFFFu) >> (16 - (n - i)); stop != 0)
            return i + first_bit(stop);
        return n;
    }
    for (; i < n && is_letter(p[i]); ++i)
        out[i] = static_cast<char>(p[i]);
    return i;
}
