// The word table: each group of words equal ignoring case stored once, in the form added last, however the
// words fall on the table's blocks and its index.
#include "support/tables.h"
#include "support/word_order.h"
#include "wordlist/table.h"
#include "wordlist/wordlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using words = std::vector<std::string>;

words sorted(words w)
{
    std::sort(w.begin(), w.end());
    return w;
}

// Adds the words to a new table and expects it to hold exactly the model's words, whatever their order.
void expect_table_holds(const words& added, const std::string& name)
{
    const std::unique_ptr<word_table> table = table_of(added);
    const words expected = distinct_words(added);
    EXPECT_EQ(table->distinct, expected.size()) << name;
    EXPECT_EQ(sorted(words_in(*table)), sorted(expected)) << name;
}

// The word with the case of its letter i turned over wherever bit i of bits is set.
std::string case_form(std::string w, unsigned long bits)
{
    for (std::size_t i = 0; i < w.size(); ++i)
        if ((bits >> i & 1) != 0)
            w[i] = static_cast<char>(w[i] ^ 0x20);
    return w;
}

// The word of length letters numbered k: its letters spell k in base 26 from the last, a before the rest.
std::string numbered(std::size_t k, std::size_t length)
{
    std::string w(length, 'a');
    for (std::size_t i = length; i-- > 0 && k != 0; k /= 26)
        w[i] = static_cast<char>('a' + k % 26);
    return w;
}

TEST(Table, EachGroupIsStoredOnceInTheFormAddedLast)
{
    const std::string w31 = "HarbourmasterOfTheNorthernQuays";
    const struct {
        const char* name;
        words added;
    } cases[] = {
        {"one word", {"Apple"}},
        {"a repeat in the same form", {"the", "the"}},
        {"a repeat in another form", {"the", "THE"}},
        {"four forms, the first again last", {"the", "The", "THE", "tHe", "the"}},
        {"four forms", {"the", "The", "THE", "tHe"}},
        {"groups between each other", {"pear", "Fig", "PEAR", "kiwi", "fig", "Kiwi", "pEar"}},
        {"a word and its prefix are two", {"Apple", "app", "APP", "apPle"}},
        {"one letter in both cases", {"a", "A", "b", "a", "B", "z", "Z"}},
        {"31 letters in three forms", {w31, case_form(w31, 0x7FFFFFFF), case_form(w31, 0x40000001)}},
    };
    for (const auto& c : cases)
        expect_table_holds(c.added, c.name);
}

TEST(Table, EveryCaseFormOfAWordIsOneGroup)
{
    // All 2^n forms of words of 1 to 9 letters, in an order of their own each
    // round, so that every form is somewhere the last.
    for (std::size_t n = 1; n <= 9; ++n) {
        const std::string word = numbered(n * 977, n);
        words forms;
        for (unsigned long bits = 0; bits < (1ul << n); ++bits)
            forms.push_back(case_form(word, bits));
        for (unsigned seed = 0; seed < 4; ++seed) {
            std::shuffle(forms.begin(), forms.end(), std::mt19937(seed));
            const std::unique_ptr<word_table> table = table_of(forms);
            EXPECT_EQ(words_in(*table), words{forms.back()}) << n << " letters, round " << seed;
        }
    }
}

TEST(Table, WordsOfEveryLengthAreStoredWhole)
{
    // Each length alone, each after every other, and all of them differing
    // only in their length: a run of 31 letters cut at each.
    const std::string run = "abcdefghijklmnopqrstuvwxyzABCDE";
    words prefixes;
    for (std::size_t n = 1; n <= 31; ++n) {
        expect_table_holds({run.substr(0, n)}, "a word of " + std::to_string(n));
        prefixes.push_back(run.substr(0, n));
    }
    expect_table_holds(prefixes, "31 words, each the one before and a letter");
    std::reverse(prefixes.begin(), prefixes.end());
    expect_table_holds(prefixes, "31 words, each the one after but its last letter");
    words repeated = prefixes;
    for (const std::string& w : prefixes)
        repeated.push_back(case_form(w, 0x55555555));
    expect_table_holds(repeated, "31 lengths, each again in another form");
}

TEST(Table, WordsAlikeButLateOrInLengthAreTwo)
{
    // Words of 31 letters alike but at one letter, each place in turn, the
    // letter differing or only its case; and a stem repeated at every length.
    const std::string stem = "qwertyuiopasdfghjklzxcvbnmqwert";
    words differ;
    words case_only;
    for (std::size_t i = 0; i < 31; ++i) {
        std::string other = stem;
        other[i] = other[i] == 'q' ? 'r' : 'q';
        differ.push_back(other);
        case_only.push_back(case_form(stem, 1ul << i));
    }
    differ.push_back(stem);
    expect_table_holds(differ, "32 words of 31 letters, each differing from the stem at one letter");
    case_only.insert(case_only.begin(), stem);
    expect_table_holds(case_only, "the stem and each of its forms with one letter's case turned");
    for (std::size_t n = 8; n <= 31; n += 8) {
        words lengths;
        for (std::size_t k = 1; k <= n; ++k)
            lengths.push_back(std::string(k, 'm'));
        lengths.push_back(std::string(n, 'M'));
        expect_table_holds(lengths, "words of m alone up to " + std::to_string(n));
    }
}

TEST(Table, ManyBlocksHoldEveryWordWhicheverLengthsFillThem)
{
    // 4,999 distinct words of lengths drawn at random fill block after block
    // to every kind of end; then each again in another form, which must find
    // its group in whatever block it lies.
    std::mt19937 random(5000);
    for (std::size_t most : {1u, 4u, 31u}) {
        words added;
        for (std::size_t k = 0; k < 4999; ++k)
            added.push_back(case_form(numbered(k, std::max<std::size_t>(3, 1 + random() % most)), random()));
        for (std::size_t k = 0; k < 4999; ++k)
            added.push_back(case_form(added[k], random()));
        expect_table_holds(added, "words of up to " + std::to_string(most) + " letters");
    }
    words longest;
    for (std::size_t k = 0; k < 4999; ++k)
        longest.push_back(numbered(k * 7919, 31));
    expect_table_holds(longest, "4,999 words of 31 letters");
}

// The slot where the table's probe for a word starts, under the seed of the table.
std::size_t slot_of(const std::string& w, std::uint64_t seed)
{
    unsigned char letters[WORD_READ + 8] = {};
    std::memcpy(letters, w.data(), w.size());
    return index_slot(letters, w.size(), seed);
}

// count words of 8 letters that share one index slot of the table.
words colliding(const word_table& table, std::size_t count)
{
    words found;
    const std::size_t slot = slot_of(numbered(0, 8), table.seed);
    for (std::size_t k = 0; found.size() < count; ++k)
        if (const std::string w = numbered(k, 8); slot_of(w, table.seed) == slot)
            found.push_back(w);
    return found;
}

TEST(Table, WordsThatShareAHashSlotAllComeOutInOrder)
{
    for (std::size_t count : {2u, 96u, 97u, 98u, 400u}) {
        const std::unique_ptr<word_table> table = new_table();
        words added = colliding(*table, count);
        // Every one again in upper case, after the index may have been built anew.
        for (std::size_t k = 0; k < count; ++k)
            added.push_back(case_form(added[k], 0xFF));
        add_words(*table, added);
        ASSERT_EQ(table->distinct, count);
        sort_words(*table);
        words expected = distinct_words(added);
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return compare_words(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(words_in(*table), expected) << count << " words in one slot";
    }
}

// Words of 9 to 16 letters alike in their first eight letters and in their
// last eight have one hash under every seed: they stay on one probe's path
// however often the index is built again, eight deep.
words one_hash_under_every_seed()
{
    words found;
    for (std::size_t n = 9; n <= 16; ++n)
        found.push_back("q" + std::string(n - 2, 'a') + "z");
    return found;
}

TEST(Table, WordsOfOneHashUnderEverySeedAreFoundInTheIndexBuiltAgain)
{
    const std::unique_ptr<word_table> table = new_table();
    words added = one_hash_under_every_seed();
    // 98 words in one slot: the last one's probe passes 96 taken slots, and the index is built again.
    const words crowd = colliding(*table, 98);
    added.insert(added.end(), crowd.begin(), crowd.end());
    const std::size_t count = added.size();
    for (std::size_t k = 0; k < count; ++k)
        added.push_back(case_form(added[k], 0xFF));
    add_words(*table, added);
    EXPECT_EQ(table->distinct, count);
    EXPECT_EQ(sorted(words_in(*table)), sorted(distinct_words(added)));
}

TEST(Table, AWordOfEightLettersIsNotALongerOneThatBeginsWithThem)
{
    // Each longer word is made to lie in the slot where the probe of the word of its first eight starts.
    for (const std::size_t length : {9u, 12u, 16u}) {
        const std::unique_ptr<word_table> table = new_table();
        std::string eight;
        std::string longer;
        for (std::size_t j = 0; longer.empty(); ++j) {
            eight = numbered(j, 8);
            for (std::size_t k = 0; k < 26 && longer.empty(); ++k)
                if (const std::string w = eight + numbered(k * 7, length - 8);
                    slot_of(w, table->seed) == slot_of(eight, table->seed))
                    longer = w;
        }
        const words added = {longer, eight, case_form(eight, 0xFF), case_form(longer, 0xFFFF)};
        add_words(*table, added);
        EXPECT_EQ(sorted(words_in(*table)), sorted(distinct_words(added))) << longer;
    }
}

TEST(Table, AStartedTableIsEmptyAgain)
{
    // Runs one after another in one process, each started from the same
    // place as the one before: the second finds none of the first's words,
    // and keeps each of its own.
    const std::unique_ptr<word_table> table = std::make_unique<word_table>();
    const words runs[] = {{"first", "words", "FIRST"}, {"Words", "again", "First"}, {"again"}};
    for (const words& run : runs) {
        start_table(*table);
        add_words(*table, run);
        EXPECT_EQ(sorted(words_in(*table)), sorted(distinct_words(run))) << run.front();
    }
}

// The reads of a stored word that the sort's keys are made of.
TEST(StoredWords, CopyTheirLineAndTellTheirLength)
{
    words all;
    for (std::size_t length = 1; length <= 31; ++length)
        all.push_back(std::string(length, static_cast<char>('A' + length % 26)));
    const std::unique_ptr<word_table> table = table_of(all);
    ASSERT_EQ(table->distinct, 31u);
    const words stored = words_in(*table);
    for (std::size_t k = 0; k < 31; ++k) {
        unsigned char out[32];
        const std::string& word = stored[k];
        ASSERT_EQ(copy_stored(table->words[k], out), word.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), word.size() + 1), word + '\0');
    }
}

TEST(StoredWords, FoldedBytesMarkTheirEnd)
{
    // The first eight bytes, first lowest, cut to five bits: A and a are 1,
    // Z and z 26, the NUL 0; through_end covers them up to the NUL's.
    const std::unique_ptr<word_table> table = table_of({"aZ", "abcdefgh", "Zyxwvutsrq", "Q"});
    ASSERT_EQ(table->distinct, 4u);
    EXPECT_EQ(folded(table->words[0]) & 0xFFFFFF, 0x001A01u);
    EXPECT_EQ(through_end(folded(table->words[0])), 0x7FFFFFu);
    EXPECT_EQ(folded(table->words[1]), 0x0807060504030201u);
    EXPECT_EQ(through_end(folded(table->words[1])), ~std::uint64_t{0});
    EXPECT_EQ(folded(table->words[2]), 0x131415161718191Au);
    EXPECT_EQ(folded(table->words[3]) & 0xFFFF, 0x0011u);
    EXPECT_EQ(through_end(folded(table->words[3])), 0x7FFFu);
}

} // namespace
