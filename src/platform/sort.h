// The general-purpose in-place sort of an array of fixed-size elements.
#ifndef QUILLORN_PLATFORM_SORT_H
#define QUILLORN_PLATFORM_SORT_H

#include <stddef.h>
#include <stdint.h>

/// Orders two elements given their addresses: only the sign of the result counts.
using compare_fn = int16_t (*)(const void* a, const void* b);

/// Sorts count elements of size bytes in place, not stably: the same on every platform.
void sort_array(void* base, size_t count, size_t size, compare_fn compare);

#endif
