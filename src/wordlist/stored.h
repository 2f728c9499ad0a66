// A stored word: at most 31 letters and a NUL in a heap block, read a block of bytes at a time past its end.
#ifndef QUILLORN_WORDLIST_STORED_H
#define QUILLORN_WORDLIST_STORED_H

#include "../platform/heap.h"

#include <stddef.h>
#include <stdint.h>

// The reader stores each word in a heap block of its own, which the heap
// lets be read HEAP_READ_PAST bytes past its end: a word and the bytes after
// it fill 32 bytes, and the functions below read them 16 bytes at a time and
// more, past the NUL, where what they read means nothing.
static_assert(HEAP_READ_PAST >= 32, "a stored word is read 32 bytes at a time");

/// How many letters two stored words share from their start, case ignored: the index of the first
/// byte where they differ, or where either ends.
size_t shared_length(const char* a, const char* b);

/// The first 8 letters of a stored word, case folded, as a number whose order is theirs: the first
/// letter in the highest byte, and each byte from the word's NUL on 0.
uint64_t letters_key(const char* word);

/// Copies the 32 bytes at a stored word to out, and returns the word's length (32 when it has no NUL there).
size_t copy_stored(const char* word, unsigned char* out);

/// The low five bits of a stored word's first two bytes as one number, the first's times 32 and the
/// second's, or the first's alone times 32 when the word ends at its first byte.
READS_PAST_BLOCKS inline unsigned letter_pair(const char* word)
{
    // The byte after a NUL is read as well, and then dropped, with no branch.
    const auto* p = reinterpret_cast<const unsigned char*>(word);
    const unsigned first = p[0] & 31u;
    const unsigned second = p[1] & 31u & (0u - static_cast<unsigned>(first != 0));
    return first * 32 + second;
}

struct fold_table {
    unsigned char byte[256];
};

// A to Z become a to z; every other byte, the NUL included, stays as it is.
constexpr fold_table make_fold_table()
{
    fold_table t{};
    for (unsigned c = 0; c < 256; ++c)
        t.byte[c] = static_cast<unsigned char>(c - 'A' < 26u ? c + 0x20u : c);
    return t;
}

/// Each byte folded to lower case by lookup, with no branch.
inline constexpr fold_table FOLD = make_fold_table();

// The indexes are unsigned: clang warns of a char subscript.
static_assert(FOLD.byte[unsigned{'A'}] == 'a' && FOLD.byte[unsigned{'Z'}] == 'z'
              && FOLD.byte[unsigned{'@'}] == '@' && FOLD.byte[unsigned{'['}] == '[');
static_assert(FOLD.byte[unsigned{'a'}] == 'a' && FOLD.byte[0] == 0 && FOLD.byte[0xC1] == 0xC1);

/// Orders two stored words ignoring case: negative, 0 when equal, or positive, the difference of the
/// folded bytes where they first differ.
inline int16_t compare_stored(const char* a, const char* b)
{
    // The letters before the first difference are passed over a block at a time.
    const size_t k = shared_length(a, b);
    return static_cast<int16_t>(static_cast<int>(FOLD.byte[static_cast<unsigned char>(a[k])])
                                - static_cast<int>(FOLD.byte[static_cast<unsigned char>(b[k])]));
}

/// Whether two stored words are the same letters, case ignored.
inline bool same_stored(const char* a, const char* b)
{
    // The scan stops at the first difference, or where either word ends:
    // the words are the same when both end there.
    const size_t k = shared_length(a, b);
    return (a[k] | b[k]) == 0;
}

#endif
