// Words stored on the program's heap, as the reader stores them, for the tests of the sort and the writer.
#ifndef QUILLORN_TESTS_STORED_WORDS_H
#define QUILLORN_TESTS_STORED_WORDS_H

#include <string>
#include <vector>

/// A heap copy of each word, by save_word, in the order given: a table's slots.
std::vector<char*> stored_words(const std::vector<std::string>& words);

#endif
