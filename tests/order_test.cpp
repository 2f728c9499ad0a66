// The case-insensitive word order that the sort is held to.
#include "support/word_order.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

struct order_case {
    const char* a;
    const char* b;
    int sign;
};

TEST(CompareWords, OrdersAlphabeticallyIgnoringCase)
{
    const std::string w31 = std::string(30, 'q');
    const order_case cases[] = {
        {"apple", "Mango", -1}, {"Mango", "zebra", -1},
        {"Zebra", "apple", 1},  {"apple", "APPLE", 0},
        {"tHe", "THE", 0},      {"ba", "bB", -1},     // an end or a difference at the first letter or at
        {"abd", "ABC", 1},                            // one after it
        {"ab", "aB", 0},        {"app", "Apple", -1}, // a prefix comes first: NUL is below every letter
        {"Apple", "app", 1},    {"", "", 0},
        {"", "a", -1},          {"a", "b", -1},
        {"B", "a", 1},          {"Z", "a", 1},        // folded, Z is above a; unfolded it would be below
        {"[", "a", -1},                               // only A to Z fold: '[' stays below 'a'
        {"[", "A", -1},         {"\xC0", "\xE0", -1}, // bytes above 0x7F never fold
        {"\x80", "a", 1},                             // bytes compare unsigned
        {"", "\xFF", -1},                             // the last byte folds to itself, not to the NUL
    };
    for (const order_case& c : cases) {
        EXPECT_EQ(sign(compare_words(c.a, c.b)), c.sign) << c.a << " ? " << c.b;
        EXPECT_EQ(sign(compare_words(c.b, c.a)), -c.sign) << c.b << " ? " << c.a;
    }
    EXPECT_LT(compare_words((w31 + "a").c_str(), (w31 + "B").c_str()), 0) << "31st letter decides";
    EXPECT_EQ(compare_words((w31 + "b").c_str(), (w31 + "B").c_str()), 0);
}

} // namespace
