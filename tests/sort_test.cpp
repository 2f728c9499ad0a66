// The general-purpose sort: orders any element size, on any input shape.
#include "platform/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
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

} // namespace
