// Words stored on the program's heap, as the reader stores them, for the tests of the sort and the writer.
#ifndef QUILLORN_TESTS_STORED_WORDS_H
#define QUILLORN_TESTS_STORED_WORDS_H

#include <string>
#include <vector>

/// A copy of word and its NUL in a heap block of its own, as the reader stores a word.
char* store_word(const std::string& word);

/// A heap copy of each word, by store_word, in the order given: a table's slots.
std::vector<char*> stored_words(const std::vector<std::string>& words);

#endif
