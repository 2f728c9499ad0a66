// Scans over bytes in memory: how far a run of separators or of letters reaches.
#ifndef QUILLORN_PLATFORM_SCAN_H
#define QUILLORN_PLATFORM_SCAN_H

#include <stddef.h>
#include <stdint.h>

// A letter is one of the 52 ASCII letters; every other byte, 0x80 to 0xFF too, is a separator.

/// How many of the n bytes at p come before the first letter (n when none is a letter).
size_t count_separators(const unsigned char* p, size_t n);

/// One bit for each of the 64 bytes at p that is a letter, the first byte in bit 0.
uint64_t letter_mask(const unsigned char* p);

/// Bytes that letter_run reads.
constexpr size_t LETTER_RUN_READ = 32;

/// How many of the LETTER_RUN_READ bytes at p are letters before the first separator.
size_t letter_run(const unsigned char* p);

#endif
