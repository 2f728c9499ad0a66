// A stored word: at most 31 letters and a NUL in a heap block, compared a block of bytes at a time.
#ifndef QUILLORN_WORDLIST_STORED_H
#define QUILLORN_WORDLIST_STORED_H

#include "../platform/scan.h"

#include <stddef.h>
#include <stdint.h>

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
