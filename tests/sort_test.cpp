// The general-purpose sort: orders any element size, on any input shape.
#include "platform/sort.h"
#include "wordlist/wordlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct triple {
    unsigned char key;
    unsigned char tag[2];
};

std::int16_t by_int(const void* a, const void* b)
{
    int x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return static_cast<std::int16_t>((x > y) - (x < y));
}

std::int16_t by_key(const void* a, const void* b)
{
    return static_cast<std::int16_t>(static_cast<const triple*>(a)->key - static_cast<const triple*>(b)->key);
}

std::vector<std::vector<int>> shapes(std::size_t n)
{
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<int> random(n), few(n), ascending(n), descending(n), organ(n);
    for (std::size_t i = 0; i < n; ++i) {
        random[i] = static_cast<int>(rng());
        few[i] = static_cast<int>(rng() % 3);
        ascending[i] = static_cast<int>(i);
        descending[i] = static_cast<int>(n - i);
        organ[i] = static_cast<int>(i < n / 2 ? i : n - i);
    }
    return {random, few, ascending, descending, organ};
}

TEST(SortArray, MatchesAReferenceSortOnEveryShape)
{
    for (std::size_t n : {0u, 1u, 2u, 3u, 12u, 13u, 100u, 4999u}) {
        for (std::vector<int> v : shapes(n)) {
            std::vector<int> expected = v;
            std::sort(expected.begin(), expected.end());
            sort_array(v.data(), v.size(), sizeof(int), by_int);
            EXPECT_EQ(v, expected) << "n = " << n;
        }
    }
}

TEST(SortArray, MovesWholeElementsOfOddSize)
{
    std::mt19937 rng(3);
    std::vector<triple> v(1000);
    for (triple& t : v) {
        t.key = static_cast<unsigned char>(rng() % 50);
        t.tag[0] = static_cast<unsigned char>(t.key ^ 0x55);
        t.tag[1] = static_cast<unsigned char>(t.key ^ 0xAA);
    }
    sort_array(v.data(), v.size(), sizeof(triple), by_key);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(v[i - 1].key, v[i].key);
        }
        EXPECT_EQ(v[i].tag[0], v[i].key ^ 0x55);
        EXPECT_EQ(v[i].tag[1], v[i].key ^ 0xAA);
    }
}

// --- The worst case ---

// An adversary that makes the quicksort partition as badly as it can, after
// McIlroy: every element starts as "gas", greater than any solid value, and a
// comparison of two gas elements freezes one of them, the one likeliest to be
// the pivot, to the next solid value. Each partition then splits off little,
// so that the depth guard must hand the rest to the heapsort.
//
// Solid values come in pairs of one key, a group of two words equal ignoring
// case, wherever that stays consistent with every answer already given: a gas
// element is never paired with a value it was found greater than.
struct adversary {
    static constexpr int GAS = -1;
    std::vector<int> rank;  // frozen value, or GAS
    std::vector<int> above; // largest rank a gas element was found greater than, -1 for none
    int next_rank = 0;
    int candidate = -1;

    explicit adversary(std::size_t n)
        : rank(n, GAS)
        , above(n, -1)
    {
    }

    void freeze(int x)
    {
        int r = next_rank;
        if (r % 2 == 1 && above[static_cast<std::size_t>(x)] >= r - 1)
            ++r; // pairing x with rank r - 1 would undo an answer: start a new key
        rank[static_cast<std::size_t>(x)] = r;
        next_rank = r + 1;
    }

    bool gas(int x) const
    {
        return rank[static_cast<std::size_t>(x)] == GAS;
    }

    int compare(int x, int y)
    {
        if (gas(x) && gas(y))
            freeze(x == candidate ? x : y);
        if (gas(x))
            candidate = x;
        else if (gas(y))
            candidate = y;
        if (gas(x)) {
            above[static_cast<std::size_t>(x)]
                = std::max(above[static_cast<std::size_t>(x)], rank[static_cast<std::size_t>(y)]);
            return 1;
        }
        if (gas(y)) {
            above[static_cast<std::size_t>(y)]
                = std::max(above[static_cast<std::size_t>(y)], rank[static_cast<std::size_t>(x)]);
            return -1;
        }
        const int kx = rank[static_cast<std::size_t>(x)] / 2;
        const int ky = rank[static_cast<std::size_t>(y)] / 2;
        return (kx > ky) - (kx < ky);
    }
};

// Words of four bytes: the element's text, found from its address.
using word_text = char[4];
word_text* word_base = nullptr;
adversary* live = nullptr;

int index_of(const void* slot)
{
    return static_cast<int>(*static_cast<char* const*>(slot) - word_base[0])
        / static_cast<int>(sizeof(word_text));
}

std::int16_t against_the_adversary(const void* a, const void* b)
{
    return static_cast<std::int16_t>(live->compare(index_of(a), index_of(b)));
}

// The word for a solid rank: its key in three letters, lower case for the
// first of a pair and upper case for the second.
void spell(int rank, char* word)
{
    const int key = rank / 2;
    const char base = rank % 2 == 0 ? 'a' : 'A';
    word[0] = static_cast<char>(base + key / 676);
    word[1] = static_cast<char>(base + key / 26 % 26);
    word[2] = static_cast<char>(base + key % 26);
    word[3] = '\0';
}

TEST(SortArray, AdversarialOrderReachesTheHeapsortAndIsSortedAllTheSame)
{
    for (std::size_t n : {200u, 1000u, 4999u}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::vector<word_text> words(n);
        std::vector<char*> slots(n);
        for (std::size_t i = 0; i < n; ++i)
            slots[i] = words[i];

        // First the adversary decides every answer while the sort runs ...
        adversary a(n);
        word_base = words.data();
        live = &a;
        std::vector<char*> scratch = slots;
        sort_array(scratch.data(), n, sizeof(char*), against_the_adversary);
        for (std::size_t i = 0; i < n; ++i)
            if (a.gas(static_cast<int>(i)))
                a.freeze(static_cast<int>(i));
        for (std::size_t i = 0; i < n; ++i)
            spell(a.rank[i], words[i]);

        // ... then words that give the same answers are sorted from the same order.
        std::vector<char*> sorted = slots;
        sort_array(sorted.data(), n, sizeof(char*), compare_entries);

        std::vector<char*> before = slots;
        std::vector<char*> after = sorted;
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "each word's slot is there exactly once";

        std::size_t groups = 0;
        std::size_t pairs = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                ASSERT_LE(compare_words(sorted[i - 1], sorted[i]), 0) << "slots " << i - 1 << " and " << i;
            }
            const bool starts_group = i == 0 || compare_words(sorted[i - 1], sorted[i]) != 0;
            groups += starts_group;
            pairs += !starts_group;
        }
        // A group split in two would be written twice: every group is one run of slots.
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < n; ++i) {
            std::string key = sorted[i];
            for (char& c : key)
                c = static_cast<char>(c | 0x20);
            keys.push_back(key);
        }
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::vector<std::string> distinct = keys;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(keys.size(), distinct.size()) << "a group is split";
        EXPECT_EQ(groups, keys.size());
        EXPECT_GT(pairs, 0u) << "the adversary made no group of two forms";
    }
}

} // namespace
