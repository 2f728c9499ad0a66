// The blocks of 16 bytes that the scans test at a time, in the form the build chose for the processor.
#ifndef QUILLORN_PLATFORM_BLOCK_H
#define QUILLORN_PLATFORM_BLOCK_H

// Both forms offer block, load_block, store_block, letter_bits, any_letter_in_128 and nul_bits. Every
// x86-64 processor has SSE2; QUILLORN_PORTABLE_SCAN tests the portable form there too.
#if defined(__x86_64__) && defined(__SSE2__) && !defined(QUILLORN_PORTABLE_SCAN)
#include "block_sse2.h"
#else
#include "block_portable.h"
#endif

#endif
