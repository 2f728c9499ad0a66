// The word table's stored words: where they lie, and the reads of a word that run on past its end.
#ifndef QUILLORN_WORDLIST_TABLE_H
#define QUILLORN_WORDLIST_TABLE_H

#include "wordlist.h"

#include "../platform/bits.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// A stored word (at most 31 letters and a NUL) is packed after the one before
// it in a block of the table's own, which keeps the STORED_READ bytes from its
// start inside the block and set: a word is read 8, 16 or 32 bytes at a time,
// past its NUL, where the bytes mean nothing.

/// Bytes that add_word may read from a word's start in the reader's buffer.
constexpr size_t WORD_READ = 32;

/// Bytes that may be read from a stored word's start: the WORD_READ bytes it was stored with, NUL and all.
constexpr size_t STORED_READ = WORD_READ;

/// The bit of a word's head set when it has more than eight letters: the eighth's top bit, which no letter has.
constexpr uint64_t HEAD_GOES_ON = uint64_t{1} << 63;

/// Empties the table, for a new run.
void start_table(word_table& table);

/// Counts the word of n letters (1 to 31) at letters: a repeat replaces the stored form. False: no memory.
bool add_word(word_table& table, const unsigned char* letters, size_t n);

/// The slot of the index where the table's probe for the word of n letters at letters starts under seed.
size_t index_slot(const unsigned char* letters, size_t n, uint64_t seed);

/// Copies the 32 bytes at a stored word to out, and returns the word's length.
size_t copy_stored(const char* word, unsigned char* out);

// The sort keys words on their letters folded to five bits: A and a are 1, Z and z 26, the NUL 0.

static_assert(('A' & 31u) == 1 && ('a' & 31u) == 1 && ('Z' & 31u) == 26 && ('z' & 31u) == 26);

constexpr uint64_t BYTES_1F = 0x1F1F1F1F1F1F1F1F;
constexpr uint64_t BYTES_7F = 0x7F7F7F7F7F7F7F7F;
constexpr uint64_t BYTES_80 = 0x8080808080808080;

/// The eight bytes at p, the first in the lowest byte whatever the machine's byte order.
inline uint64_t bytes_at(const void* p)
{
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return LOW_BYTE_FIRST ? v : __builtin_bswap64(v);
}

/// The eight bytes at p in a stored word, as bytes_at reads them, each cut to its low five bits.
inline uint64_t folded(const char* p)
{
    return bytes_at(p) & BYTES_1F;
}

/// Ones in the bits of folded bytes v below the top bit of its first 0 byte (the word's end), or in all 64.
inline uint64_t through_end(uint64_t v)
{
    // Adding 0x7F to a byte of at most 31 sets its top bit unless it is 0, and carries into no other byte.
    const uint64_t zeros = ~(v + BYTES_7F) & BYTES_80;
    return (zeros & (0 - zeros)) - 1;
}

#endif
