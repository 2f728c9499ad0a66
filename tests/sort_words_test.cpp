// sort_words over tables shaped to catch a radix sort's faults: every word in order, every pointer kept.
#include "support/tables.h"
#include "support/word_order.h"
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

// w with each letter's case turned over at random.
std::string any_case(std::string w)
{
    for (char& c : w)
        if (draw(2) != 0)
            c = static_cast<char>(c ^ 0x20);
    return w;
}

// The same words in the order of compare_words, equal words in the order given.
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
        const std::string head = any_case(prefix);
        table.push_back(head + random_word(draw(32 - prefix_length)));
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
    // Their low five bits are 0 to 31, 0 standing for a word's end and 31 for no letter.
    static const char alphabet[] = "aZ[@`{_\x80\xE1\xFF"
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

// count words alike in their first prefix_length letters, in any case, each
// ending in one of a few tails: every bucket the sort makes below the prefix
// holds words that share 8 letters and more, and groups of many case forms.
words long_prefix(std::size_t count, std::size_t prefix_length)
{
    static const char* const tails[] = {"", "s", "ster", "sters", "stery", "x", "xylophone", "q"};
    const std::string stem = random_word(prefix_length);
    words table;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string w = any_case(stem + tails[draw(8)]);
        table.push_back(w.substr(0, 31));
    }
    return table;
}

// Buckets of exactly one and two words, count words in all: each first letter
// (or first pair) holds one word, or two that share their next 10 letters and
// may be one group.
words ones_and_twos(std::size_t count)
{
    words table;
    for (std::size_t i = 0; table.size() < count; ++i) {
        const std::string head{letter(i % 26), letter(i / 26 % 26)};
        const std::string stem = head + random_word(10);
        table.push_back(stem + random_word(draw(3)));
        if (i % 2 != 0 && table.size() < count)
            table.push_back(draw(2) != 0 ? all_equal(2, stem)[1] : stem + random_word(1 + draw(3)));
    }
    std::shuffle(table.begin(), table.end(), std::mt19937(static_cast<unsigned>(count)));
    return table;
}

// The 156 words aa to fz, each once, in random order: as many buckets of one word.
words two_letter_words()
{
    words table;
    for (char a = 'a'; a <= 'f'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            table.push_back(std::string{a, b});
    std::shuffle(table.begin(), table.end(), std::mt19937(156));
    return table;
}

// count words alike in their first length letters, in any case, each of
// length to length + 2 letters (31 at most): words that end where a key's
// letters end or just past it, ties that only the next key tells apart, and
// copies among them.
words alike_to(std::size_t count, std::size_t length)
{
    const std::string stem = random_word(length);
    words table;
    for (std::size_t i = 0; i < count; ++i) {
        table.push_back(any_case(stem + random_word(draw(std::min<std::size_t>(3, 32 - length)))));
    }
    return table;
}

// count copies, in any case, of three words that share their first two
// letters, in random order: as a text gives them, one bucket of the first
// distribution holding runs of copies that cross each other.
words crossing_copies(std::size_t count)
{
    static const char* const forms[] = {"harbour", "harp", "hare"};
    words table;
    for (std::size_t i = 0; i < count; ++i) {
        table.push_back(any_case(forms[draw(3)]));
    }
    return table;
}

// Four forms of a word of 31 letters and one word that differs from it in
// the letter at position alone, read in between: only that letter tells the
// two groups apart.
words alike_but_at(std::size_t position)
{
    const std::string word = random_word(31);
    std::string other = word;
    other[position] = other[position] == 'q' ? 'r' : 'q';
    return {word, all_equal(4, word)[1], other, all_equal(4, word)[2], all_equal(4, word)[3]};
}

struct sort_case {
    std::string name;
    words table; // the words added, repeats among them: the table holds each group once
};

// Adds the words of c to a table, sorts it, and expects its slots to hold the
// same pointers as before, each once. Gives the table.
std::unique_ptr<word_table> sort_keeping_pointers(const sort_case& c)
{
    std::unique_ptr<word_table> table = table_of(c.table);
    std::vector<char*> before(table->words, table->words + table->distinct);
    sort_words(*table);
    std::vector<char*> after(table->words, table->words + table->distinct);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after) << c.name << ": the slots must hold the same pointers, each once";
    return table;
}

// ... and the words to be the table's in the order of compare_words, a plain sort of them.
void expect_order(const sort_case& c)
{
    const std::unique_ptr<word_table> table = sort_keeping_pointers(c);
    words expected = distinct_words(c.table);
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return compare_words(a.c_str(), b.c_str()) < 0;
    });
    ASSERT_EQ(table->distinct, expected.size()) << c.name;
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ(table->words[k], expected[k]) << c.name << ": slot " << k;
}

// The sizes of bucket at which the sort changes how it works: kept in order
// by insertion up to 32 keys, distributed again beyond; one on either side,
// and about 64.
const std::size_t RUN_SIZES[] = {1, 2, 3, 31, 32, 33, 34, 63, 64, 65, 1000, 4999};

// Where a word's key ends and the next key begins, six letters a key, and one on either side.
const std::size_t KEY_ENDS[] = {5, 6, 7, 11, 12, 13, 17, 18, 19, 23, 24, 25, 29, 30, 31};

TEST(SortWords, OrdersEveryShapeOfTable)
{
    const words random_4999 = random_words(4999);
    std::vector<sort_case> cases = {
        {"two words, reversed", {"Mango", "apple"}},
        {"a word and its prefix", {"Apple", "app", "APP", "apPle"}},
        {"all equal, one form", words(4999, "the")},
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
        {"156 two-letter words", two_letter_words()},
        {"copies of one word of 31 letters", all_equal(4999, random_word(31))},
        {"4,999 words alike in their first 12 letters", shared_prefix(4999, 12)},
        // The next key after a run of words alike in six letters reads, six
        // letters on, as the run's own last ones.
        {"the last word of a run, six letters on, reads as the next word",
         {"abcdefghijkl", "abcdefuvwxyz", "uvwxyz"}},
        {"the last copies in a run, six letters on, read as the next word",
         {"abcdefghijkl", "abcdefuvwxyz", "ABCDEFuvwxyz", "uvwxyz"}},
        // ... and the same across a key's eight letters: a run's keys are made
        // again from the ninth letter on, and the next key must not join them.
        {"the last word of a run, eight letters on, reads as the next word",
         {"abcdefghijkl", "abcdefghuvwxyzab", "uvwxyzab"}},
        {"the last word of a run, eight letters on, reads as the next word, and goes on",
         {"abcdefghijkl", "abcdefghuvwxyzabz", "uvwxyzab"}},
        // Packed end to end in a block: the six bytes before the third word read
        // as the last one's letters from the seventh on, and those before the
        // last as the third's.
        {"words in a block before a pair", {"tqq", "ww", "abcdefgh", "xxgh", "zz", "abcdefqq"}},
        // ... and the two bytes before the second word as the third's fifteenth letter and its end.
        {"a word in a block before a pair of 15 letters", {"zb", "abcdefghijklmna", "abcdefghijklmnb"}},
    };
    for (std::size_t position = 6; position < 31; ++position)
        cases.push_back({"alike but at letter " + std::to_string(position + 1), alike_but_at(position)});
    for (const std::size_t length : KEY_ENDS) {
        const std::string letters = std::to_string(length);
        cases.push_back({"words alike in their first " + letters + " letters", alike_to(100, length)});
        cases.push_back({"a few words alike in their first " + letters + " letters", alike_to(20, length)});
    }
    for (const std::size_t n : RUN_SIZES) {
        const std::string size = std::to_string(n);
        cases.push_back({size + " distinct words", random_words(n)});
        cases.push_back({size + " words sharing 9 letters", long_prefix(n, 9)});
        cases.push_back({size + " words sharing 12 letters", long_prefix(n, 12)});
        cases.push_back({size + " words in buckets of one and two", ones_and_twos(n)});
        cases.push_back({size + " copies of three words crossing", crossing_copies(n)});
        // A run of each size inside a longer table, behind a first letter of its own.
        words inside = random_words(std::min<std::size_t>(300, 4999 - n));
        for (const std::string& w : long_prefix(n, 10))
            inside.push_back("Q" + w.substr(0, 30));
        std::shuffle(inside.begin(), inside.end(), std::mt19937(static_cast<unsigned>(n)));
        cases.push_back({size + " words sharing 11 letters among others", inside});
    }
    for (const sort_case& c : cases)
        expect_order(c);
}

// A word of the table holds letters only; other bytes may leave the order
// undefined, but never a slot lost or a byte read past a word's end.
TEST(SortWords, KeepsEveryPointerOfWordsThatAreNotLetters)
{
    const sort_case cases[] = {
        {"bytes that are not letters", not_letters(3000)},
        {"bytes that are not letters, short table", not_letters(100)},
    };
    for (const sort_case& c : cases)
        sort_keeping_pointers(c);
}

TEST(SortWords, ChangesNothingInTheWords)
{
    const words added = shared_prefix(600, 5);
    const std::unique_ptr<word_table> table = table_of(added);
    const words before = words_in(*table);
    sort_words(*table);
    words after = words_in(*table);
    words expected = before;
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
}

} // namespace
