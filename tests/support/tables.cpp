// Word tables filled through add_word, as the reader fills them.
#include "tables.h"

#include "wordlist/table.h"

#include <cstring>
#include <map>

std::unique_ptr<word_table> new_table()
{
    auto table = std::make_unique<word_table>();
    start_table(*table);
    return table;
}

bool add_words(word_table& table, const std::vector<std::string>& words)
{
    for (const std::string& w : words) {
        // The reader's buffer holds more letters after a word's separator: a
        // table that took them for the word's would show them.
        unsigned char letters[WORD_READ + 8];
        std::memset(letters, 'Q', sizeof letters);
        std::memcpy(letters, w.data(), w.size());
        if (!add_word(table, letters, w.size()))
            return false;
    }
    return true;
}

std::unique_ptr<word_table> table_of(const std::vector<std::string>& words)
{
    std::unique_ptr<word_table> table = new_table();
    add_words(*table, words);
    return table;
}

std::vector<std::string> words_in(const word_table& table)
{
    return std::vector<std::string>(table.words, table.words + table.distinct);
}

std::vector<std::string> distinct_words(const std::vector<std::string>& words)
{
    std::vector<std::string> distinct;
    std::map<std::string, std::size_t> group;
    for (const std::string& w : words) {
        std::string folded = w;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        auto [at, added] = group.try_emplace(folded, distinct.size());
        if (added)
            distinct.push_back(w);
        else
            distinct[at->second] = w;
    }
    return distinct;
}
