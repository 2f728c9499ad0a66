// Scans over bytes in memory: how far a run of separators or of letters reaches, and stored words.
#ifndef QUILLORN_PLATFORM_SCAN_H
#define QUILLORN_PLATFORM_SCAN_H

#include <stddef.h>
#include <stdint.h>

// The letters are the 52 ASCII letters; every other byte value, 0x80 to 0xFF
// included, is a separator. The build picks one of two files for these: one
// that tests 16 bytes at a time with SSE2 on x86-64, and a portable one.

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

// A stored word is at most 31 letters and a NUL in a heap block, which may be
// read HEAP_READ_PAST bytes past its end: the functions below read whole
// blocks of 16 bytes and more, past the NUL.

/// How many letters two stored words share from their start, case ignored: the index of the first
/// byte where they differ, or where either ends.
size_t shared_length(const char* a, const char* b);

/// The first 8 letters of a stored word, case folded, as a number whose order is theirs: the first
/// letter in the highest byte, and each byte from the word's NUL on 0.
uint64_t letters_key(const char* word);

// The reads past a stored word's NUL are meant, and lie in the heap's own
// memory; a sanitized build must not take them for overruns.
#if defined(__clang__) || defined(__GNUC__)
#define READS_PAST_WORDS __attribute__((no_sanitize_address))
#else
#define READS_PAST_WORDS
#endif

/// The low five bits of a stored word's first two bytes as one number, the first's times 32 and the
/// second's, or the first's alone times 32 when the word ends at its first byte.
READS_PAST_WORDS inline unsigned letter_pair(const char* word)
{
    // The byte after a NUL is read as well, and then dropped, with no branch.
    const auto* p = reinterpret_cast<const unsigned char*>(word);
    const unsigned first = p[0] & 31u;
    const unsigned second = p[1] & 31u & (0u - static_cast<unsigned>(first != 0));
    return first * 32 + second;
}

/// Copies the 32 bytes at a stored word to out, and returns the word's length (32 when it has no NUL there).
size_t copy_stored(const char* word, unsigned char* out);

#endif
