// The blocks of 16 bytes that the scans test at a time, in the form the build chose for the processor.
#ifndef QUILLORN_PLATFORM_BLOCK_H
#define QUILLORN_PLATFORM_BLOCK_H

// Each form offers the same: a type block, load_block,
// store_block, letter_bits, any_letter_in_128 and nul_bits. The build defines QUILLORN_SSE2_BLOCKS on x86-64,
// unless asked for the portable form.
#if defined(QUILLORN_SSE2_BLOCKS)
#include "block_sse2.h"
#else
#include "block_portable.h"
#endif

#endif
