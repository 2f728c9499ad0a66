// Blocks of 16 bytes in two 64-bit words, in portable C++: which of their bytes are letters or NULs.
#ifndef QUILLORN_PLATFORM_BLOCK_PORTABLE_H
#define QUILLORN_PLATFORM_BLOCK_PORTABLE_H

#include "bits.h"

#include <stdint.h>
#include <string.h>

/// Sixteen bytes: the first eight in word[0], the rest in word[1], each in the machine's byte order.
struct block {
    uint64_t word[2];
};

/// The 16 bytes at p.
inline block load_block(const unsigned char* p)
{
    block b;
    memcpy(b.word, p, sizeof b.word);
    return b;
}

/// Stores the 16 bytes of b at p.
inline void store_block(unsigned char* p, block b)
{
    memcpy(p, b.word, sizeof b.word);
}

/// 1 in every byte.
constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;
/// The high bit of every byte.
constexpr uint64_t HIGH_BITS = EVERY_BYTE * 0x80u;

/// The high bit of each byte set where that byte of w is a letter, with no carry or borrow between bytes.
constexpr uint64_t letter_bytes(uint64_t w)
{
    // With the case bit set, a letter is above 0x60 and below 0x7B, its high bit clear.
    const uint64_t y = w | EVERY_BYTE * 0x20u;
    const uint64_t low = y & EVERY_BYTE * 0x7Fu;
    const uint64_t below_7b = EVERY_BYTE * (0x7Fu + 0x7Bu) - low;
    const uint64_t above_60 = low + EVERY_BYTE * (0x7Fu - 0x60u);
    return below_7b & above_60 & ~y & HIGH_BITS;
}

static_assert(letter_bytes(0x40'41'5A'5B'60'61'7A'7Bu) == 0x00'80'80'00'00'80'80'00u);
static_assert(letter_bytes(0xC1'E1'FA'DA'30'2D'0D'0Au) == 0);

/// The high bit of each byte set where that byte of w is not 0, with no carry between bytes.
constexpr uint64_t nonzero_bytes(uint64_t w)
{
    return (((w & EVERY_BYTE * 0x7Fu) + EVERY_BYTE * 0x7Fu) | w) & HIGH_BITS;
}

static_assert(nonzero_bytes(0x00'01'7F'80'FF'00'00'20u) == 0x00'80'80'80'80'00'00'80u);

/// The high bits of the eight bytes of marks as eight bits, the byte first in memory in bit 0.
constexpr unsigned gather_marks(uint64_t marks)
{
    if constexpr (!LOW_BYTE_FIRST)
        marks = __builtin_bswap64(marks);
    return static_cast<unsigned>(((marks >> 7) * 0x0102040810204080u) >> 56);
}

/// The marks of both words of a block as 16 bits, the first byte in bit 0.
constexpr unsigned gather_block(uint64_t first, uint64_t second)
{
    return gather_marks(first) | gather_marks(second) << 8;
}

/// One bit for each byte of b that is a letter, the first byte in bit 0.
inline unsigned letter_bits(block b)
{
    return gather_block(letter_bytes(b.word[0]), letter_bytes(b.word[1]));
}

/// Whether any of the 128 bytes at p is a letter.
inline bool any_letter_in_128(const unsigned char* p)
{
    uint64_t found = 0;
    for (unsigned i = 0; i < 128; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, sizeof w);
        found |= letter_bytes(w);
    }
    return found != 0;
}

/// One bit for each NUL byte of b, the first byte in bit 0.
inline unsigned nul_bits(block b)
{
    return gather_block(~nonzero_bytes(b.word[0]) & HIGH_BITS, ~nonzero_bytes(b.word[1]) & HIGH_BITS);
}

#endif
