// Memory from the system: the C library's allocator, asked only for large blocks.
#include "memory.h"

#include <stdlib.h>

void* memory_block(size_t size)
{
    return malloc(size);
}
