// sort_words over tables shaped to catch a radix sort's faults: every slot in order, every pointer kept.
#include "support/run_program.h"
#include "support/stored_words.h"
#include "wordlist/wordlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using words = std::vector<std::string>;

// A number below n from a fixed generator, so that a failing table is the same on every run.
std::size_t draw(std::size_t n)
{
    static std::mt19937 generator(20261222);
    return generator() % n;
}

char letter(std::size_t i)
{
    return static_cast<char>((i / 26 % 2 != 0 ? 'A' : 'a') + i % 26);
}

// A word of length letters drawn at random, each in either case.
std::string random_word(std::size_t length)
{
    std::string w;
    for (std::size_t i = 0; i < length; ++i)
        w += letter(draw(52));
    return w;
}

// count words of 1 to 31 letters in random order, repeats allowed.
words random_words(std::size_t count)
{
    words table;
    for (std::size_t i = 0; i < count; ++i)
        table.push_back(random_word(1 + draw(31)));
    return table;
}

// The same words in the order of compare_words, as a plain reference sort leaves them.
words ordered(words table)
{
    std::stable_sort(table.begin(), table.end(), [](const std::string& a, const std::string& b) {
        return compare_words(a.c_str(), b.c_str()) < 0;
    });
    return table;
}

words reversed(words table)
{
    std::reverse(table.begin(), table.end());
    return table;
}

// Rising to the middle, then falling: the first half's words again, backwards.
words organ_pipe(std::size_t count)
{
    words half = ordered(random_words(count / 2));
    words table = half;
    table.insert(table.end(), half.rbegin(), half.rend());
    return table;
}

// Every word the same letters; its forms differ in case only.
words all_equal(std::size_t count, const std::string& word)
{
    words table;
    for (std::size_t i = 0; i < count; ++i) {
        std::string w = word;
        for (std::size_t k = 0; k < w.size(); ++k)
            if ((i >> k) & 1)
                w[k] = static_cast<char>(w[k] ^ 0x20);
        table.push_back(w);
    }
    return table;
}

// Words that agree in a prefix of prefix_length letters, in any case, and differ after it.
words shared_prefix(std::size_t count, std::size_t prefix_length)
{
    const std::string prefix = random_word(prefix_length);
    words table;
    for (std::size_t i = 0; i < count; ++i) {
        std::string w = prefix;
        for (char& c : w)
            if (draw(2) != 0)
                c = static_cast<char>(c ^ 0x20);
        table.push_back(w + random_word(draw(32 - prefix_length)));
    }
    return table;
}

// 31-letter words alike but for the last letter: each of a to z in both cases, twice.
words differ_in_last_letter()
{
    const std::string stem = random_word(30);
    words table;
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 52; i-- > 0;)
            table.push_back(stem + letter(i));
    return table;
}

// a, aa, aaa, ... up to 31 letters, again and again with the case varied: each
// level of a radix sort or of a three-way radix quicksort peels off one word.
words staircase(std::size_t count)
{
    words table;
    for (std::size_t i = 0; i < count; ++i) {
        std::string w(1 + i % 31, 'a');
        w[i % w.size()] = 'A';
        table.push_back(w);
    }
    return table;
}

// Musser's median-of-3 killer: a quicksort that takes the median of the first,
// middle and last elements as its pivot splits off two elements at each level.
// The ranks become words of four letters that sort as the numbers do.
words median_of_three_killer(std::size_t count)
{
    const std::size_t k = count / 2;
    std::vector<std::size_t> ranks(count);
    for (std::size_t i = 1; i <= k; ++i) {
        ranks[2 * i - 2] = i % 2 != 0 ? i : k + i - 1;
        ranks[2 * i - 1] = 2 * i;
    }
    words table;
    for (std::size_t r : ranks) {
        std::string w;
        for (std::size_t d = 0, v = r; d < 4; ++d, v /= 26)
            w.insert(w.begin(), letter(v % 26 + (v % 3 == 0 ? 26 : 0)));
        table.push_back(w);
    }
    return table;
}

// Words with bytes that are not letters, which the reader never stores.
words not_letters(std::size_t count)
{
    static const char alphabet[] = "aZ[@`{\x80\xE1"
                                   "1";
    words table;
    for (std::size_t i = 0; i < count; ++i) {
        std::string w;
        for (std::size_t n = 1 + draw(4); n > 0; --n)
            w += alphabet[draw(sizeof alphabet - 1)];
        table.push_back(w);
    }
    return table;
}

struct sort_case {
    const char* name;
    words table;
};

// Sorts the words of c, and expects slots 0 to count-1 to hold the same pointers as before, each once.
std::vector<char*> sort_keeping_pointers(const sort_case& c)
{
    std::vector<char*> slots = stored_words(c.table);
    std::vector<char*> before = slots;

    sort_words(slots.data(), static_cast<std::uint16_t>(slots.size()));

    std::vector<char*> after = slots;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after) << c.name << ": the slots must hold the same pointers, each once";
    return slots;
}

// ... and each slot's word to compare less than or equal to the next's.
void expect_sorted_permutation(const sort_case& c)
{
    const std::vector<char*> slots = sort_keeping_pointers(c);
    for (std::size_t k = 0; k + 1 < slots.size(); ++k)
        ASSERT_LE(compare_words(slots[k], slots[k + 1]), 0)
            << c.name << ": slot " << k << " \"" << slots[k] << "\" before \"" << slots[k + 1] << "\"";
}

TEST(SortWords, OrdersEveryShapeOfTableAndKeepsEveryPointer)
{
    const words random_4999 = random_words(4999);
    const sort_case cases[] = {
        {"one word", {"Apple"}},
        {"two words, reversed", {"Mango", "apple"}},
        {"a word and its prefix", {"Apple", "app", "APP", "apPle"}},
        {"all equal, one form", words(4999, "the")},
        {"all equal, every case form", all_equal(4999, "harbourmaster")},
        {"all equal, short table", all_equal(20, "tHe")},
        {"4,999 random words", random_4999},
        {"sorted", ordered(random_4999)},
        {"reversed", reversed(ordered(random_4999))},
        {"organ pipe", organ_pipe(4998)},
        {"sorted, short table", ordered(random_words(200))},
        {"reversed, short table", reversed(ordered(random_words(200)))},
        {"shared prefix of 2 letters", shared_prefix(4999, 2)},
        {"shared prefix of 20 letters", shared_prefix(3000, 20)},
        {"shared prefix of 30 letters", shared_prefix(1000, 30)},
        {"31 letters, the last differing", differ_in_last_letter()},
        {"31 letters, the last differing, reversed", reversed(differ_in_last_letter())},
        {"staircase of a", staircase(4999)},
        {"median-of-3 killer", median_of_three_killer(4998)},
    };
    for (const sort_case& c : cases)
        expect_sorted_permutation(c);
}

// A word of the table holds letters only; other bytes may leave the order
// undefined, but never a slot lost or a byte read past a word's end.
TEST(SortWords, KeepsEveryPointerOfWordsThatAreNotLetters)
{
    const sort_case cases[] = {
        {"bytes that are not letters", not_letters(3000)},
        {"bytes that are not letters, short table", not_letters(100)},
        {"the empty word among others", {"", "b", "", "A", "ab", ""}},
    };
    for (const sort_case& c : cases)
        sort_keeping_pointers(c);
}

// The input position of each slot after sorting a fresh copy of table: the
// words live at new addresses each time.
std::vector<std::size_t> order_of(const words& table)
{
    const std::vector<char*> stored = stored_words(table);
    std::vector<char*> slots = stored;
    sort_words(slots.data(), static_cast<std::uint16_t>(slots.size()));
    std::vector<std::size_t> positions;
    for (char* slot : slots)
        positions.push_back(
            static_cast<std::size_t>(std::find(stored.begin(), stored.end(), slot) - stored.begin()));
    return positions;
}

TEST(SortWords, LeavesEqualWordsInAnOrderThatDependsOnTheInputAlone)
{
    words table;
    for (const std::string& w : all_equal(64, "fig"))
        for (const char* other : {"kiwi", "PEAR", "apple"})
            table.insert(table.end(), {w, other});
    const std::vector<std::size_t> first = order_of(table);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(order_of(table), first) << "run " << run;
}

// Which form of a group the program writes is the sort's choice. Pinned here
// for a text long enough to be distributed into buckets rather than only
// insertion sorted, it is checked on the program under test, a Windows build
// too: a change of sort that changes these bytes says so in NEWS.md.
TEST(SortWords, TheProgramWritesTheSameFormsOnEveryPlatform)
{
    run_options options;
    options.input = "pear Fig PEAR kiwi fig apple Apple APPLE the The THE tHe the\n"
                    "KIWI Pear fig FIG Kiwi tHE apple PEAR The apPle kiwI the fIg\n"
                    "peAr THE Apple KIwi fig The pear APPLE the FIG kiwi The pEAR\n";
    run_result r = run_program({"-q"}, options);
    EXPECT_EQ(r.out, crlf("APPLE\nFIG\nkiwi\npEAR\nThe\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(SortWords, ChangesNothingInTheWords)
{
    const words table = shared_prefix(600, 5);
    const std::vector<char*> stored = stored_words(table);
    std::vector<char*> slots = stored;
    sort_words(slots.data(), static_cast<std::uint16_t>(slots.size()));
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_STREQ(stored[i], table[i].c_str()) << "word " << i;
}

} // namespace
