// Letter scans over bytes in memory: how far a run of separators or of letters reaches.
#ifndef QUILLORN_PLATFORM_SCAN_H
#define QUILLORN_PLATFORM_SCAN_H

#include <cstddef>

// The letters are the 52 ASCII letters; every other byte value, 0x80 to 0xFF
// included, is a separator. The build picks one of two files for these: one
// that tests 16 bytes at a time with SSE2 on x86-64, and a portable one.

/// How many of the n bytes at p come before the first letter (n when none is a letter).
std::size_t count_separators(const unsigned char* p, std::size_t n);

/// How many of the n bytes at p are letters before the first separator, copied to out;
/// out must have room for n bytes, and what lies there after the letters is of no meaning.
std::size_t copy_letters(const unsigned char* p, std::size_t n, char* out);

#endif
