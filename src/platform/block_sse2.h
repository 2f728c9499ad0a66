// Blocks of 16 bytes in an SSE2 register, which every x86-64 processor has: which bytes are letters or NULs.
#ifndef QUILLORN_PLATFORM_BLOCK_SSE2_H
#define QUILLORN_PLATFORM_BLOCK_SSE2_H

#include <emmintrin.h>

/// Sixteen bytes, the first at the lowest place.
using block = __m128i;

/// The 16 bytes at p.
inline block load_block(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

/// Stores the 16 bytes of b at p.
inline void store_block(unsigned char* p, block b)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), b);
}

/// Each byte's distance above 'a' with the case bit set, modulo 256: only a letter's is 25 or less.
inline __m128i letter_distance(block b)
{
    return _mm_sub_epi8(_mm_or_si128(b, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
}

/// One bit for each of the 16 distances that is 25 or less, the first byte in bit 0.
inline unsigned near_bits(__m128i distance)
{
    const __m128i z = _mm_set1_epi8(25);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(distance, z), z)));
}

/// One bit for each byte of b that is a letter, the first byte in bit 0.
inline unsigned letter_bits(block b)
{
    return near_bits(letter_distance(b));
}

/// The least distance, byte by byte, of the four blocks at p, in pairs that need not wait for each other.
inline __m128i least_distance(const unsigned char* p)
{
    const __m128i a = _mm_min_epu8(letter_distance(load_block(p)), letter_distance(load_block(p + 16)));
    const __m128i b = _mm_min_epu8(letter_distance(load_block(p + 32)), letter_distance(load_block(p + 48)));
    return _mm_min_epu8(a, b);
}

/// Whether any of the 128 bytes at p is a letter.
inline bool any_letter_in_128(const unsigned char* p)
{
    return near_bits(_mm_min_epu8(least_distance(p), least_distance(p + 64))) != 0;
}

/// One bit for each NUL byte of b, the first byte in bit 0.
inline unsigned nul_bits(block b)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_setzero_si128())));
}

#endif
