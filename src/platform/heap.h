// Heap blocks for words and stream buffers, never given back before the process ends.
#ifndef QUILLORN_PLATFORM_HEAP_H
#define QUILLORN_PLATFORM_HEAP_H

#include <cstddef>

/// A block of size bytes, byte-aligned (it holds text); null when the heap is exhausted.
void* heap_alloc(std::size_t size);

#endif
