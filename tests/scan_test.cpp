// The letter scans: where a run of separators or of letters ends, at every length, place and alignment.
#include "platform/scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

bool is_letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Lengths past a first block of 16, a step of 128 and another block, so that
// every step of a scan meets its own end.
constexpr std::size_t LONGEST = 170;

// A copy of n bytes in a block of exactly that size, so that a sanitized
// build sees any read past them.
std::unique_ptr<unsigned char[]> exactly(const unsigned char* p, std::size_t n)
{
    std::unique_ptr<unsigned char[]> copy(new unsigned char[n + (n == 0)]);
    std::memcpy(copy.get(), p, n);
    return copy;
}

// A byte array with room to start at any of 16 alignments.
struct bytes_at {
    unsigned char storage[LONGEST + 32];
    unsigned char* at(std::size_t offset)
    {
        return storage + offset;
    }
};

TEST(Scan, SeparatorsEndAtTheFirstLetterAtEveryLengthPlaceAndAlignment)
{
    bytes_at b;
    for (std::size_t offset = 0; offset < 16; ++offset) {
        unsigned char* p = b.at(offset);
        for (std::size_t n = 0; n <= LONGEST; ++n) {
            std::memset(p, ' ', n);
            ASSERT_EQ(count_separators(p, n), n) << "no letter, length " << n << ", offset " << offset;
            ASSERT_EQ(count_separators(exactly(p, n).get(), n), n)
                << "no letter, length " << n << ", on its own";
            for (std::size_t k = 0; k < n; ++k) {
                p[k] = 'q';
                ASSERT_EQ(count_separators(p, n), k)
                    << "length " << n << ", letter at " << k << ", offset " << offset;
                p[k] = ' ';
            }
        }
    }
}

TEST(Scan, LetterRunsEndAtTheFirstSeparatorOfTheirThirtyTwoBytes)
{
    // k letters, a separator of each kind that borders the letters, and
    // letters again after it; 32 letters are a run of all 32.
    bytes_at b;
    const unsigned char stoppers[] = {' ', 0, '@', '[', '`', '{', 0x80, 0xC1, 0xFF};
    for (std::size_t offset = 0; offset < 16; ++offset) {
        unsigned char* p = b.at(offset);
        for (std::size_t k = 0; k <= LETTER_RUN_READ; ++k) {
            for (unsigned char stopper : stoppers) {
                for (std::size_t i = 0; i < LETTER_RUN_READ; ++i)
                    p[i] = static_cast<unsigned char>((i % 2 ? 'a' : 'A') + i % 26);
                if (k < LETTER_RUN_READ)
                    p[k] = stopper;
                ASSERT_EQ(letter_run(p), k)
                    << k << " letters, then byte " << unsigned{stopper} << ", offset " << offset;
                ASSERT_EQ(letter_run(exactly(p, LETTER_RUN_READ).get()), k) << k << " letters, on their own";
            }
        }
    }
}

TEST(Scan, EveryByteValueIsALetterOrASeparatorAsItsOwn)
{
    // Each value at the head, in the middle blocks and in the tail of 200 bytes.
    const std::size_t n = 200;
    const std::size_t places[] = {0, 5, 15, 16, 31, 100, 143, 144, 190, 199};
    unsigned char p[n];
    for (unsigned v = 0; v < 256; ++v) {
        const auto c = static_cast<unsigned char>(v);
        for (std::size_t k : places) {
            std::memset(p, '0', n);
            p[k] = c;
            EXPECT_EQ(count_separators(p, n), is_letter(c) ? k : n) << "byte " << v << " at " << k;
            if (k < LETTER_RUN_READ) {
                std::memset(p, 'z', n);
                p[k] = c;
                EXPECT_EQ(letter_run(p), is_letter(c) ? LETTER_RUN_READ : k) << "byte " << v << " at " << k;
            }
        }
        // Fewer bytes than a block, which the scan takes one at a time.
        for (std::size_t k = 0; k < 9; ++k) {
            std::memset(p, '0', 9);
            p[k] = c;
            EXPECT_EQ(count_separators(p, 9), is_letter(c) ? k : 9) << "byte " << v << " at " << k << " of 9";
        }
    }
}

} // namespace
