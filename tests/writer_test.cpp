// The writer: one CR LF line per group of words equal ignoring case, in order.
#include "support/capture_output.h"
#include "support/stored_words.h"
#include "wordlist/wordlist.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string sort_and_write(std::vector<std::string> words)
{
    std::vector<char*> slots = stored_words(words);
    auto count = static_cast<std::uint16_t>(slots.size());
    return capture_standard_output([&] {
        group_ends ends;
        sort_words(slots.data(), count, ends);
        write_words(slots.data(), count, ends);
    });
}

std::vector<std::string> lines_of(const std::string& out)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(out.substr(at, end - at));
    EXPECT_EQ(at, out.size()) << "every line ends in CR LF";
    return lines;
}

struct group_case {
    std::vector<std::string> words;
    std::vector<std::string> lines; // each group's form read last
};

TEST(WriteWords, OneLinePerGroupInAscendingOrderInTheFormReadLast)
{
    const std::string a31 = std::string(30, 'm') + "a";
    const std::string b31 = std::string(30, 'm') + "b";
    const std::string B31 = std::string(30, 'm') + "B";
    const group_case cases[] = {
        {{"Apple"}, {"Apple"}},
        {{"the", "The", "THE", "tHe", "the"}, {"the"}},
        {{"the", "The", "THE", "tHe"}, {"tHe"}},
        {{"APPLE", "apple", "Apple"}, {"Apple"}},
        {{"Apple", "APPLE", "apple"}, {"apple"}},
        {{"Apple", "app"}, {"app", "Apple"}},
        {{"Zebra", "apple", "Mango"}, {"apple", "Mango", "Zebra"}},
        {{"pear", "Fig", "PEAR", "kiwi", "fig"}, {"fig", "kiwi", "PEAR"}},
        {{b31, a31}, {a31, b31}},
        {{b31, B31}, {B31}},
        {{B31, b31}, {b31}},
    };
    for (const group_case& c : cases)
        EXPECT_EQ(lines_of(sort_and_write(c.words)), c.lines)
            << c.words.front() << ", " << c.words.size() << " words";
}

TEST(WriteWords, WritesExactlyTheSlotsThatEndTheirGroups)
{
    std::vector<char*> slots = stored_words({"the", "The", "THE", "zoo", "Zoo"});
    group_ends ends = {0b10100};
    EXPECT_EQ(capture_standard_output([&] { write_words(slots.data(), 5, ends); }), "THE\r\nZoo\r\n");
    ends[0] = 0b00011;
    EXPECT_EQ(capture_standard_output([&] { write_words(slots.data(), 5, ends); }), "the\r\nThe\r\n");
}

// A table of a multiple of 64 slots ends with a whole word of the bits: the
// word after it is not the table's, and whatever it holds writes nothing.
TEST(WriteWords, LooksAtNoBitPastTheTable)
{
    std::vector<std::string> words;
    std::string expected;
    for (const std::size_t n : {64u, 128u}) {
        while (words.size() < n) {
            words.push_back("w" + std::string(1, static_cast<char>('a' + words.size() / 26 % 26))
                            + std::string(1, static_cast<char>('a' + words.size() % 26)));
            expected += words.back() + "\r\n";
        }
        std::vector<char*> slots = stored_words(words);
        group_ends ends;
        for (std::uint64_t& bits : ends)
            bits = ~std::uint64_t{0};
        EXPECT_EQ(capture_standard_output(
                      [&] { write_words(slots.data(), static_cast<std::uint16_t>(n), ends); }),
                  expected)
            << n << " slots";
    }
}

// A sorted table made of runs of the given lengths: run r's words are the
// same letters, each in a case form of its own, so that a line tells which
// slot of its run was written. What the sort and the writer must write: each
// run's last, the form read last.
struct sorted_runs {
    std::vector<std::string> words;
    std::string expected;
};

sorted_runs runs_of(const std::vector<unsigned>& lengths)
{
    sorted_runs t;
    for (std::size_t r = 0; r < lengths.size(); ++r) {
        const std::string letters = std::string{static_cast<char>('a' + r / 26 / 26 % 26),
                                                static_cast<char>('a' + r / 26 % 26),
                                                static_cast<char>('a' + r % 26)}
            + "wordform";
        for (unsigned p = 0; p < lengths[r]; ++p) {
            std::string word = letters;
            // Slot p of the run: the case of each letter is a bit of p.
            for (std::size_t i = 0; i < word.size(); ++i)
                if ((p >> i & 1) != 0)
                    word[i] = static_cast<char>(word[i] - 'a' + 'A');
            t.words.push_back(word);
            if (p + 1 == lengths[r])
                t.expected += word + "\r\n";
        }
    }
    return t;
}

TEST(WriteWords, RunsEndingOnEitherSideOfEverySixtyFourthSlotAreEachWrittenOnce)
{
    std::vector<unsigned> random_runs;
    std::mt19937 random(4999);
    // The runs add up to 4,999 slots at most, the most a table holds.
    for (unsigned total = 0; total < 4849;) {
        random_runs.push_back(static_cast<unsigned>(1 + random() % (random() % 4 == 0 ? 150 : 6)));
        total += random_runs.back();
    }
    const std::vector<unsigned> cases[] = {
        {1},
        {64},
        {65},
        {63, 1},
        {64, 1},
        {1, 63, 1},
        {62, 2, 1},
        {200},
        std::vector<unsigned>(200, 1),
        {64, 64, 64},
        {63, 2, 63, 2, 63, 2},
        {130, 1, 1, 129},
        {127, 1, 128, 1},
        random_runs,
    };
    for (const std::vector<unsigned>& lengths : cases) {
        const sorted_runs t = runs_of(lengths);
        EXPECT_EQ(sort_and_write(t.words), t.expected)
            << lengths.size() << " runs in " << t.words.size() << " slots, the first of " << lengths.front();
    }
}

TEST(WriteWords, LinesOfEveryLengthMeetTheBufferEndAtEveryPlace)
{
    // Words of each length, enough of them to fill the buffer many times
    // over: the end of the buffer falls on every byte of a line. A line is
    // copied with the bytes after its word, and goes as text where the
    // buffer is too full for that.
    for (std::size_t length = 0; length <= 31; ++length) {
        std::string expected;
        std::string out = capture_standard_output([&] {
            for (int i = 0; i < 200; ++i) {
                const std::string word(length, static_cast<char>('a' + i % 26));
                char* slot = store_word(word);
                group_ends ends = {1};
                write_words(&slot, 1, ends);
                expected += word + "\r\n";
            }
        });
        EXPECT_EQ(out, expected) << "lines of " << length;
    }
}

TEST(WriteWords, ChosenLinesInStepsOfSixtyFourMeetTheBufferEndAtEveryPlace)
{
    // Words of each length, 64 to a step, the step's chosen ones written in
    // order, for 40 steps: over that many buffers the buffer's end falls on
    // every byte of a line, the longest's included, and the lines after it
    // in the step are still copied and kept in order.
    const std::uint64_t choices[] = {~std::uint64_t{0},
                                     0x5555555555555555u,
                                     std::uint64_t{1} << 63,
                                     0x8000000000000001u,
                                     0xF0F00FF0123489ABu};
    for (std::size_t length = 0; length <= 31; ++length) {
        char* alphabet[26];
        for (int c = 0; c < 26; ++c)
            alphabet[c] = store_word(std::string(length, static_cast<char>('a' + c)));
        for (std::uint64_t which : choices) {
            std::string expected;
            std::string out = capture_standard_output([&] {
                for (int step = 0; step < 40; ++step) {
                    char* words[64];
                    for (int k = 0; k < 64; ++k) {
                        words[k] = alphabet[(step * 64 + k) % 26];
                        if ((which >> k & 1) != 0)
                            expected += std::string(words[k]) + "\r\n";
                    }
                    group_ends ends = {which};
                    write_words(words, 64, ends);
                }
            });
            ASSERT_EQ(out, expected) << "lines of " << length << ", chosen " << std::hex << which;
        }
    }
}

TEST(WriteWords, NoWordsNoBytes)
{
    char* slots[1] = {nullptr};
    group_ends ends = {};
    EXPECT_EQ(capture_standard_output([&] { write_words(slots, 0, ends); }), "");
}

} // namespace
