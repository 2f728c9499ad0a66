// Scans over bytes in memory: how far a run of separators or of letters reaches.
#ifndef QUILLORN_PLATFORM_SCAN_H
#define QUILLORN_PLATFORM_SCAN_H

#include <stddef.h>
#include <stdint.h>

// The letters are the 52 ASCII letters; every other byte value, 0x80 to 0xFF
// included, is a separator.

/// How many of the n bytes at p come before the first letter (n when none is a letter).
size_t count_separators(const unsigned char* p, size_t n);

/// How many of the n bytes at p are letters before the first separator, copied to out;
/// out must have room for n bytes, and what lies there after the letters is of no meaning.
size_t copy_letters(const unsigned char* p, size_t n, char* out);

/// One bit for each of the 64 bytes at p that is a letter, the first byte in bit 0.
uint64_t letter_mask(const unsigned char* p);

/// Copies the 32 bytes at p to out, and returns how many of them are letters before the first
/// separator (32 when all are).
size_t copy_word_run(const unsigned char* p, unsigned char* out);

#endif
