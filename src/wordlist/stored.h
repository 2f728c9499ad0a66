// A stored word: at most 31 letters and a NUL in a heap block, read a block of bytes at a time past its end.
#ifndef QUILLORN_WORDLIST_STORED_H
#define QUILLORN_WORDLIST_STORED_H

#include "../platform/heap.h"

#include <stddef.h>

// The reader stores each word in a heap block of its own, which the heap
// lets be read HEAP_READ_PAST bytes past its end: a word and the bytes after
// it fill 32 bytes, and the functions that read a stored word read them 8 or
// 16 bytes at a time and more, past the NUL, where what they read means
// nothing; each is marked READS_PAST_BLOCKS.
static_assert(HEAP_READ_PAST >= 32, "a stored word is read 32 bytes at a time");

/// Copies the 32 bytes at a stored word to out, and returns the word's length (32 when it has no NUL there).
size_t copy_stored(const char* word, unsigned char* out);

#endif
