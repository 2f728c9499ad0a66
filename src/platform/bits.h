// Counts of the zero bits at either end of a number, from the compiler's built-ins.
#ifndef QUILLORN_PLATFORM_BITS_H
#define QUILLORN_PLATFORM_BITS_H

#include <stdint.h>

// Not <bit>: the C++ library's headers need the C library it was built for, which a static build against
// another lacks. Unlike the built-ins', a count of 0 is defined; the compiler drops its test where the caller
// has just made it.

/// The number of zero bits below the lowest set bit of x: 64 when x is 0.
constexpr unsigned count_low_zeros(uint64_t x)
{
    return x == 0 ? 64u : static_cast<unsigned>(__builtin_ctzll(x));
}

/// The number of zero bits below the lowest set bit of the 32-bit x: 32 when x is 0.
constexpr unsigned count_low_zeros32(uint32_t x)
{
    return x == 0 ? 32u : static_cast<unsigned>(__builtin_ctz(x));
}

/// The number of zero bits above the highest set bit of x: 64 when x is 0.
constexpr unsigned count_high_zeros(uint64_t x)
{
    return x == 0 ? 64u : static_cast<unsigned>(__builtin_clzll(x));
}

/// Whether the lowest byte of a number comes first in memory.
constexpr bool LOW_BYTE_FIRST = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

#endif
