// Memory from the system, in blocks that are never given back before the process ends.
#ifndef QUILLORN_PLATFORM_MEMORY_H
#define QUILLORN_PLATFORM_MEMORY_H

#include <stddef.h>

// C linkage, so that a test build can put its fault seam in its place by name (cmake/fault_seams.cmake).

/// A block of size bytes, aligned for any type, its contents undefined; null when the system has none.
extern "C" void* memory_block(size_t size);

#endif
