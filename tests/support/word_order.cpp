// The plain order of two words: each byte folded on its own, the first difference deciding.
#include "word_order.h"

namespace {

// A to Z become a to z; every other byte, the NUL included, stays as it is.
unsigned fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 0x20u : c;
}

} // namespace

std::int16_t compare_words(const char* a, const char* b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        const unsigned x = fold(*p);
        const unsigned y = fold(*q);
        if (x != y || x == 0)
            return static_cast<std::int16_t>(static_cast<int>(x) - static_cast<int>(y));
    }
}
