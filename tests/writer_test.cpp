// The writer: one CR LF line per group of words equal ignoring case, in order.
#include "support/capture_output.h"
#include "support/stored_words.h"
#include "wordlist/wordlist.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::string sort_and_write(std::vector<std::string> words)
{
    std::vector<char*> slots = stored_words(words);
    auto count = static_cast<std::uint16_t>(slots.size());
    return capture_standard_output([&] {
        sort_words(slots.data(), count);
        write_words(slots.data(), count);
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
    std::vector<std::set<std::string>> lines; // the forms each line may take
};

TEST(WriteWords, OneLinePerGroupInAscendingOrder)
{
    const std::string a31 = std::string(30, 'm') + "a";
    const std::string b31 = std::string(30, 'm') + "b";
    const std::string B31 = std::string(30, 'm') + "B";
    const group_case cases[] = {
        {{"Apple"}, {{"Apple"}}},
        {{"the", "The", "THE", "tHe", "the"}, {{"the", "The", "THE", "tHe"}}},
        {{"APPLE", "apple", "Apple"}, {{"APPLE", "apple", "Apple"}}},
        {{"Apple", "app"}, {{"app"}, {"Apple"}}},
        {{"Zebra", "apple", "Mango"}, {{"apple"}, {"Mango"}, {"Zebra"}}},
        {{"pear", "Fig", "PEAR", "kiwi", "fig"}, {{"Fig", "fig"}, {"kiwi"}, {"pear", "PEAR"}}},
        {{b31, a31}, {{a31}, {b31}}},
        {{b31, B31}, {{b31, B31}}},
    };
    for (const group_case& c : cases) {
        std::vector<std::string> lines = lines_of(sort_and_write(c.words));
        ASSERT_EQ(lines.size(), c.lines.size()) << c.words.front();
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(c.lines[i].count(lines[i]), 1u) << "line " << i << ": " << lines[i];
    }
}

TEST(WriteWords, WritesTheLastSlotOfEachRun)
{
    std::vector<char*> slots = stored_words({"the", "The", "THE", "zoo", "Zoo"});
    EXPECT_EQ(capture_standard_output([&] { write_words(slots.data(), 5); }), "THE\r\nZoo\r\n");
}

TEST(WriteWords, NoWordsNoBytes)
{
    char* slots[1] = {nullptr};
    EXPECT_EQ(capture_standard_output([&] { write_words(slots, 0); }), "");
}

} // namespace
