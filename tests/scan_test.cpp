// The letter scans: where a run of separators or of letters ends, at every length, place and alignment.
#include "platform/scan.h"
#include "support/stored_words.h"
#include "wordlist/stored.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

TEST(Scan, LettersEndAtTheFirstSeparatorAtEveryLengthPlaceAndAlignment)
{
    bytes_at b;
    char out[LONGEST + 16];
    for (std::size_t offset = 0; offset < 16; ++offset) {
        unsigned char* p = b.at(offset);
        for (std::size_t n = 0; n <= LONGEST; ++n) {
            for (std::size_t i = 0; i < n; ++i)
                p[i] = static_cast<unsigned char>(i % 2 ? 'a' + i % 26 : 'A' + i % 26);
            for (std::size_t k = 0; k <= n; ++k) {
                const unsigned char kept = k < n ? p[k] : 0;
                if (k < n)
                    p[k] = '.';
                std::memset(out, '#', n + 16);
                ASSERT_EQ(copy_letters(p, n, out), k)
                    << "length " << n << ", separator at " << k << ", offset " << offset;
                if (k == n) {
                    ASSERT_EQ(copy_letters(exactly(p, n).get(), n, out), n) << "length " << n << ", on its own";
                }
                ASSERT_EQ(std::memcmp(out, p, k), 0) << "letters copied, length " << n << ", offset " << offset;
                for (std::size_t i = n; i < n + 16; ++i)
                    ASSERT_EQ(out[i], '#') << "written past the room, length " << n << ", at " << i;
                if (k < n)
                    p[k] = kept;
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
    char out[n];
    for (unsigned v = 0; v < 256; ++v) {
        const auto c = static_cast<unsigned char>(v);
        for (std::size_t k : places) {
            std::memset(p, '0', n);
            p[k] = c;
            EXPECT_EQ(count_separators(p, n), is_letter(c) ? k : n) << "byte " << v << " at " << k;
            std::memset(p, 'z', n);
            p[k] = c;
            EXPECT_EQ(copy_letters(p, n, out), is_letter(c) ? n : k) << "byte " << v << " at " << k;
        }
    }
}

TEST(Scan, LetterMaskHasABitForEachLetterOfSixtyFourBytes)
{
    bytes_at b;
    std::mt19937 rng(64);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        unsigned char* p = b.at(offset);
        for (int round = 0; round < 200; ++round) {
            std::uint64_t expected = 0;
            for (std::size_t i = 0; i < 64; ++i) {
                p[i] = static_cast<unsigned char>(rng() % 4 == 0 ? rng() % 256 : 'a' + rng() % 26);
                expected |= std::uint64_t{is_letter(p[i])} << i;
            }
            ASSERT_EQ(letter_mask(p), expected) << "offset " << offset << ", round " << round;
        }
    }
}

TEST(Scan, WordRunsAreCopiedWholeAndMeasuredToTheirFirstSeparator)
{
    bytes_at b;
    const unsigned char stoppers[] = {' ', 0, '@', '[', '`', '{', 0x80, 0xC1};
    for (std::size_t offset = 0; offset < 16; ++offset) {
        unsigned char* p = b.at(offset);
        for (std::size_t k = 0; k <= 32; ++k) {
            for (unsigned char stopper : stoppers) {
                // k letters, the stopper, and letters again after it.
                for (std::size_t i = 0; i < 32; ++i)
                    p[i] = static_cast<unsigned char>((i % 2 ? 'a' : 'A') + i % 26);
                if (k < 32)
                    p[k] = stopper;
                unsigned char out[32];
                ASSERT_EQ(copy_word_run(p, out), k) << k << " letters, then byte " << unsigned{stopper};
                ASSERT_EQ(std::memcmp(out, p, 32), 0) << "all 32 bytes copied, " << k << " letters";
            }
        }
    }
}

// Words of letters on the heap, as the reader leaves them.
char* stored(const std::string& word)
{
    return store_word(word);
}

TEST(StoredWords, CopyTheirLineAndTellTheirLength)
{
    for (std::size_t length = 0; length <= 31; ++length) {
        const std::string word(length, static_cast<char>('A' + length % 26));
        unsigned char out[32];
        ASSERT_EQ(copy_stored(stored(word), out), length);
        EXPECT_EQ(std::memcmp(out, word.c_str(), length + 1), 0) << "a word of " << length;
    }
}

} // namespace
