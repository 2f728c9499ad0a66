// Heap blocks for words and stream buffers, never given back before the process ends.
#ifndef QUILLORN_PLATFORM_HEAP_H
#define QUILLORN_PLATFORM_HEAP_H

#include <stddef.h>

/// A block of at most this many bytes is followed by as many of the heap's own bytes, which may be read
/// though they mean nothing: a word can be read 16 or 32 bytes at a time.
constexpr size_t HEAP_READ_PAST = 32;

// The reads past a block's end are meant, and lie in the heap's own memory;
// a sanitized build must not take them for overruns.
#if defined(__clang__) || defined(__GNUC__)
/// Marks a function that reads up to HEAP_READ_PAST bytes past the end of a heap block.
#define READS_PAST_BLOCKS __attribute__((no_sanitize_address))
#else
#define READS_PAST_BLOCKS
#endif

// heap_alloc and heap_room have C linkage, so that a test build can put its
// fault seams in their place by name (cmake/fault_seams.cmake).

/// A block of size bytes, byte-aligned (it holds text); null when the heap is exhausted.
extern "C" void* heap_alloc(size_t size);

/// Room to write up to HEAP_READ_PAST bytes where the next block will start, so that a block
/// can be filled before its size is known; null when the heap can't offer it at once.
extern "C" unsigned char* heap_room();

/// Makes the first size bytes (1 to HEAP_READ_PAST) of what heap_room gave a block, as heap_alloc would.
void* heap_take(size_t size);

/// Gives back every block at once, so that the heap starts anew: for a harness that runs the program many
/// times in one process, built with QUILLORN_RELEASE_HEAP (the program itself never gives a block back).
void release_heap();

#endif
