// Word tables filled through add_word, as the reader fills them, for the tests of the table, the sort and the
// writer.
#ifndef QUILLORN_TESTS_TABLES_H
#define QUILLORN_TESTS_TABLES_H

#include "wordlist/wordlist.h"

#include <memory>
#include <string>
#include <vector>

/// An empty table, all zeros as a new one must be, and started.
std::unique_ptr<word_table> new_table();

/// Adds each word (1 to 31 letters) to the table as the reader does, from a buffer whose bytes after the
/// word are letters that are not the word's; false at the first word that memory could not be had for.
bool add_words(word_table& table, const std::vector<std::string>& words);

/// A new table holding the words, added in the order given.
std::unique_ptr<word_table> table_of(const std::vector<std::string>& words);

/// The table's words, in the table's order.
std::vector<std::string> words_in(const word_table& table);

/// The words a table must hold once the given words are added: one of each group equal ignoring case, in
/// the form added last, in the order each group was first added.
std::vector<std::string> distinct_words(const std::vector<std::string>& words);

#endif
