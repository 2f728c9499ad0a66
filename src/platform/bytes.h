// Copies of short byte strings without the call of a general copy.
#ifndef QUILLORN_PLATFORM_BYTES_H
#define QUILLORN_PLATFORM_BYTES_H

#include <stddef.h>
#include <string.h>

/// Copies size bytes, at most 32, by two overlapping copies of a fixed size.
inline void copy_short(void* to, const void* from, size_t size)
{
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    if (size >= 16) {
        memcpy(t, f, 16);
        memcpy(t + size - 16, f + size - 16, 16);
    } else if (size >= 8) {
        memcpy(t, f, 8);
        memcpy(t + size - 8, f + size - 8, 8);
    } else if (size >= 4) {
        memcpy(t, f, 4);
        memcpy(t + size - 4, f + size - 4, 4);
    } else if (size >= 2) {
        memcpy(t, f, 2);
        t[size - 1] = f[size - 1];
    } else if (size == 1) {
        t[0] = f[0];
    }
}

#endif
