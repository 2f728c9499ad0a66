// The plain order of two words, a byte at a time: the reference the sort's fast comparisons are held to.
#ifndef QUILLORN_TESTS_WORD_ORDER_H
#define QUILLORN_TESTS_WORD_ORDER_H

#include <cstdint>

/// Orders two words ignoring the case of A to Z: negative, 0 when equal, or positive, the
/// difference of the first bytes that differ once A to Z are folded to a to z.
std::int16_t compare_words(const char* a, const char* b);

#endif
