// The word reader: what a word is, the 31-letter cut, and what read_words counts and keeps.
#include "platform/stream.h"
#include "support/faults.h"
#include "support/tables.h"
#include "support/temp_file.h"
#include "wordlist/wordlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// What read_words leaves: the count it returns and the words of the table, in
// a plain order of their bytes, since the table's own order is the sort's to
// change.
struct read_result {
    std::uint16_t count;
    std::vector<std::string> words;
    bool operator==(const read_result&) const = default;
};

std::ostream& operator<<(std::ostream& out, const read_result& r)
{
    out << r.count << " words read, " << r.words.size() << " kept:";
    for (const std::string& w : r.words)
        out << " " << w;
    return out;
}

// What read_words must leave after reading words in input order: each of them counted, and one of each
// group in the form read last.
read_result kept(const std::vector<std::string>& words)
{
    std::vector<std::string> distinct = distinct_words(words);
    std::sort(distinct.begin(), distinct.end());
    return {static_cast<std::uint16_t>(words.size()), distinct};
}

// What read_words leaves in table for the given input as a file, with each
// read delivering at most read_most bytes (0: as many as the reader asks).
read_result read_into(word_table& table, const std::string& input, std::size_t read_most = 0)
{
    temp_file file(input);
    EXPECT_TRUE(open_input(file.path.c_str()));
    shorten_reads(read_most);
    const std::uint16_t count = read_words(table);
    close_stream(input_stream);
    shorten_reads(0);
    EXPECT_FALSE(stream_failed(input_stream));
    std::vector<std::string> words = words_in(table);
    std::sort(words.begin(), words.end());
    return {count, words};
}

// The same in a new table.
read_result read_of(const std::string& input, std::size_t read_most = 0)
{
    const std::unique_ptr<word_table> table = new_table();
    const read_result result = read_into(*table, input, read_most);
    // The table's blocks go back, as the tests read many inputs in one process.
    release_memory();
    return result;
}

// A run of n letters whose letters tell their positions apart: position p
// (from 1) is the letter 'A' + (p - 1) % 26, alternating case by tens.
std::string run_of(int n)
{
    std::string run;
    for (int p = 1; p <= n; ++p)
        run += static_cast<char>(((p - 1) / 10 % 2 ? 'a' : 'A') + (p - 1) % 26);
    return run;
}

// Letters first to last (from 1) of a run.
std::string letters(const std::string& run, int first, int last)
{
    return run.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

struct cut_case {
    int length;
    std::vector<std::pair<int, int>> pieces;
};

const cut_case CUT_CASES[] = {
    {1, {{1, 1}}},
    {8, {{1, 8}}},
    {9, {{1, 9}}},
    {31, {{1, 31}}},
    {32, {{1, 31}}},
    {33, {{1, 31}, {33, 33}}},
    {40, {{1, 31}, {33, 40}}},
    {63, {{1, 31}, {33, 63}}},
    {64, {{1, 31}, {33, 63}}},
    {65, {{1, 31}, {33, 63}, {65, 65}}},
    {100, {{1, 31}, {33, 63}, {65, 95}, {97, 100}}},
};

// The words a cut case's run gives.
std::vector<std::string> pieces_of(const cut_case& c, const std::string& run)
{
    std::vector<std::string> pieces;
    for (auto [first, last] : c.pieces)
        pieces.push_back(letters(run, first, last));
    return pieces;
}

TEST(Reader, LongRunsAreCutWithEvery32ndLetterDropped)
{
    for (const cut_case& c : CUT_CASES) {
        SCOPED_TRACE("run of " + std::to_string(c.length));
        const std::string run = run_of(c.length);
        const std::vector<std::string> expected = pieces_of(c, run);
        EXPECT_EQ(read_of(run), kept(expected)) << "at the end of input";
        EXPECT_EQ(read_of(" " + run + "."), kept(expected)) << "between separators";
    }
}

TEST(Reader, RunsAcrossARefillOfTheBufferAreCutAsAnywhereElse)
{
    // Runs about each multiple of 8 KiB up to 256 KiB and of 64 KiB past it,
    // where a reader that fills its buffer two pages at a time while the
    // input is short, and 64 KiB at a time after, comes to its buffer's end.
    std::vector<std::size_t> refills;
    for (std::size_t at = 8192; at <= 262144; at += 8192)
        refills.push_back(at);
    refills.push_back(262144 + 65536);
    refills.push_back(262144 + 2 * 65536);
    // Where a run starts, from its refill: ending just before it, straddling
    // it by a letter or by eight or more, or starting at it.
    const int starts[] = {-1, -2, -3, -7, -8, -9, -31, -32, -33, -40, -65, 0, 1};
    for (const cut_case& c : CUT_CASES) {
        SCOPED_TRACE("runs of " + std::to_string(c.length));
        const std::string run = run_of(c.length);
        const std::vector<std::string> pieces = pieces_of(c, run);
        std::string input;
        std::vector<std::string> expected;
        for (std::size_t k = 0; k < refills.size(); ++k) {
            const int from = starts[k % std::size(starts)];
            input.resize(static_cast<std::size_t>(static_cast<long>(refills[k]) + from), ' ');
            input += run;
            expected.insert(expected.end(), pieces.begin(), pieces.end());
        }
        input += '.';
        EXPECT_EQ(read_of(input), kept(expected));
    }
}

TEST(Reader, RunsSplitAcrossShortReadsAreCutAsAnywhereElse)
{
    // A pipe written in pieces, or a file whose last read is short, refills
    // the buffer with only a few bytes behind the letters already gathered.
    // Reads of k bytes put the first refill after letter k of the run, for
    // every k, and the rest of the run then comes in one read or in several,
    // up to the end of input or to the separator and the word after it.
    for (const cut_case& c : CUT_CASES) {
        const std::string run = run_of(c.length);
        const std::vector<std::string> pieces = pieces_of(c, run);
        std::vector<std::string> then_more = pieces;
        then_more.push_back("Zz");
        for (std::size_t k = 1; k <= run.size() + 1; ++k) {
            SCOPED_TRACE("run of " + std::to_string(c.length) + ", reads of " + std::to_string(k) + " bytes");
            EXPECT_EQ(read_of(run, k), kept(pieces)) << "at the end of input";
            EXPECT_EQ(read_of(run + ".", k), kept(pieces)) << "then a separator";
            EXPECT_EQ(read_of(run + " Zz", k), kept(then_more)) << "then another word";
            EXPECT_EQ(read_of("." + run, k), kept(pieces)) << "after a separator";
        }
    }
}

struct split_case {
    const char* name;
    std::string input;
    std::vector<std::string> words;
};

TEST(Reader, EveryByteButALetterSeparates)
{
    const split_case cases[] = {
        {"empty", "", {}},
        {"separators only", " \t\r\n0123456789.,;:!?'\"-()", {}},
        {"one letter", " a ", {"a"}},
        {"apostrophe", "don't", {"don", "t"}},
        {"hyphen", "e-mail", {"e", "mail"}},
        {"digits", "abc123def", {"abc", "def"}},
        {"high bytes", "na\xEFve caf\xC3\xA9", {"na", "ve", "caf"}},
        {"byte 0xFF", "a\377b", {"a", "b"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF", "one\ntwo\n", {"one", "two"}},
        {"CR", "one\rtwo\r", {"one", "two"}},
        {"no line end", "one two", {"one", "two"}},
        {"Ctrl-Z", "before\032after", {"before", "after"}},
        {"NUL", std::string("left\0right", 10), {"left", "right"}},
        {"neighbours of the letters", "@A[Z`a{z", {"A", "Z", "a", "z"}},
        {"case is kept", "Word word WORD", {"Word", "word", "WORD"}},
    };
    for (const split_case& c : cases)
        EXPECT_EQ(read_of(c.input), kept(c.words)) << c.name;
}

// The words of input as the rules give them, one byte at a time: a run of
// letters ends at a separator or at the end, and its 32nd letter is dropped.
std::vector<std::string> model_words(const std::string& input)
{
    std::vector<std::string> words;
    std::string word;
    for (char byte : input) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            word += static_cast<char>(c);
            if (word.size() < 32)
                continue;
            word.pop_back();
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Runs of letters of 1 to 70 and of separators of 1 to 40, from a fixed
// generator, until the words come near the limit: some 150 KB, past the short
// first reads and more than one whole buffer.
std::string runs_text(unsigned seed)
{
    std::string text;
    std::size_t words = 0;
    while (words < 4900) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t letters = 1 + (seed >> 16) % 70;
        for (std::size_t i = 0; i < letters; ++i)
            text += static_cast<char>((i % 3 ? 'a' : 'A') + (seed >> (i % 16)) % 26);
        words += letters / 32 + (letters % 32 != 0);
        seed = seed * 1103515245u + 12345u;
        const std::size_t separators = 1 + (seed >> 16) % 40;
        for (std::size_t i = 0; i < separators; ++i)
            text += " .,\r\n\t0\x80\xff'"[(seed >> (i % 16)) % 10];
    }
    return text;
}

TEST(Reader, LongInputMatchesAByteAtATimeModelAtEveryShift)
{
    // Each shift moves every word against the ends of the reads and of the buffer.
    const std::string text = runs_text(7);
    const std::vector<std::string> expected = model_words(text);
    ASSERT_LT(expected.size(), 5000u);
    for (std::size_t shift = 0; shift < 40; shift += 3) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const std::string input = std::string(shift, ' ') + text;
        EXPECT_EQ(read_of(input), kept(expected));
        // The same with its first letters taken off, so that a word begins the input.
        EXPECT_EQ(read_of(input.substr(shift + 1)), kept(model_words(input.substr(shift + 1))));
    }
}

TEST(Reader, LongInputMatchesTheModelWhateverTheReadsDeliver)
{
    // Reads shorter than a word, about a word long, and as long as the
    // stretches whole words are taken from, the last of them short.
    const std::string text = runs_text(11);
    const std::vector<std::string> expected = model_words(text);
    for (std::size_t k : {1u, 2u, 7u, 16u, 31u, 32u, 33u, 63u, 95u, 96u, 97u, 1000u, 4095u}) {
        SCOPED_TRACE("reads of at most " + std::to_string(k) + " bytes");
        EXPECT_EQ(read_of(text, k), kept(expected));
    }
}

TEST(Reader, ATableReadIntoAgainHoldsTheLaterInputAlone)
{
    // The first input's words, one of them in another form in the second, and
    // a long run cut into pieces, must all be gone.
    const std::unique_ptr<word_table> table = new_table();
    read_into(*table, "pear Fig kiwi PEAR " + run_of(40));
    EXPECT_EQ(read_into(*table, "FIG apple fig"), kept({"FIG", "apple", "fig"}));
    release_memory();
}

TEST(Reader, BytesLeftFromALongerReadAreNeverRead)
{
    // A read of 100 bytes of words, then one of n bytes: the buffer still
    // holds letters of the first read past the n, where a scan of the second
    // must not see them, whether it ends in separators or in a word.
    std::string first;
    while (first.size() < 100)
        first += "abcdefghi ";
    for (std::size_t n = 1; n < 100; ++n) {
        SCOPED_TRACE("then " + std::to_string(n) + " bytes");
        const std::string separators = first + std::string(n, '.');
        EXPECT_EQ(read_of(separators, 100), kept(model_words(separators))) << "of separators";
        const std::string word = first + std::string(n - 1, '.') + "Z";
        EXPECT_EQ(read_of(word, 100), kept(model_words(word))) << "ending in a letter";
    }
}

} // namespace
