// A stored word: at most 31 letters and a NUL in a heap block, read a block of bytes at a time past its end.
#ifndef QUILLORN_WORDLIST_STORED_H
#define QUILLORN_WORDLIST_STORED_H

#include "../platform/bits.h"
#include "../platform/heap.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// The reader stores each word in a heap block of its own, which the heap
// lets be read HEAP_READ_PAST bytes past its end: a word and the bytes after
// it fill 32 bytes, and the functions that read a stored word read them 8 or
// 16 bytes at a time and more, past the NUL, where what they read means
// nothing; each is marked READS_PAST_BLOCKS.
static_assert(HEAP_READ_PAST >= 32, "a stored word is read 32 bytes at a time");

/// Copies the 32 bytes at a stored word to out, and returns the word's length (32 when it has no NUL there).
size_t copy_stored(const char* word, unsigned char* out);

// The reads below serve the sort, which keys the words on their letters
// folded to five bits: A and a are 1, Z and z 26, and the NUL 0.

static_assert(('A' & 31u) == 1 && ('a' & 31u) == 1 && ('Z' & 31u) == 26 && ('z' & 31u) == 26);

constexpr uint64_t BYTES_1F = 0x1F1F1F1F1F1F1F1F;
constexpr uint64_t BYTES_7F = 0x7F7F7F7F7F7F7F7F;
constexpr uint64_t BYTES_80 = 0x8080808080808080;

/// The eight bytes at p, the first in the lowest byte, each cut to its low five bits.
READS_PAST_BLOCKS inline uint64_t folded(const char* p)
{
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return (LOW_BYTE_FIRST ? v : __builtin_bswap64(v)) & BYTES_1F;
}

/// Ones in the bits of folded bytes v below the top bit of its first 0 byte, the word's end: in all the bytes
/// before it, and in the five bits it would hold; in all 64 when it has none.
inline uint64_t through_end(uint64_t v)
{
    // Adding 0x7F to a byte of at most 31 sets its top bit unless it is 0, and carries into no other byte.
    const uint64_t zeros = ~(v + BYTES_7F) & BYTES_80;
    return (zeros & (0 - zeros)) - 1;
}

/// The first two letters of a stored word, five bits each, the first higher; the second 0 when the word has
/// one.
READS_PAST_BLOCKS inline unsigned first_two(const char* p)
{
    return (static_cast<unsigned char>(p[0]) & 31u) << 5 | (static_cast<unsigned char>(p[1]) & 31u);
}

/// Whether two stored words are the same from p and q on, case ignored: eight bytes a step.
READS_PAST_BLOCKS inline bool same_from(const char* p, const char* q)
{
    for (size_t i = 0;; i += 8) {
        const uint64_t x = folded(p + i);
        const uint64_t upto = through_end(x);
        if (((x ^ folded(q + i)) & upto) != 0)
            return false;
        if (upto != ~uint64_t{0})
            return true;
    }
}

#endif
