// The word list engine: reads the words into the table, sorts it, writes it.
#ifndef QUILLORN_WORDLIST_H
#define QUILLORN_WORDLIST_H

#include <stddef.h>
#include <stdint.h>

/// Words a run may read. Reading the 5,000th word ends the run, so at most 4,999 are sorted.
constexpr uint16_t MAX_WORDS = 5000;

/// Slots of the table's index: a power of two, over 1.5 times MAX_WORDS.
constexpr size_t INDEX_SLOTS = 8192;

/// The words read, each once ignoring case, in the form read last; table.cpp owns their memory.
struct word_table {
    uint16_t distinct;           // the words stored
    uint64_t seed;               // the hash's multiplier
    unsigned char* next;         // where the next new word goes in the current block
    unsigned char* end;          // the end of the current block's room for words
    char* words[MAX_WORDS];      // each stored word: in the order first read, until sorted
    uint64_t heads[MAX_WORDS];   // each word's first eight letters in lower case, the sort's keys once it runs
    uint16_t index[INDEX_SLOTS]; // the slot of a word's hash holds its number + 1; 0 is free
};

/// Empties table and reads the input into it; returns the words read, repeats too. Errors end the process.
uint16_t read_words(word_table& table);

/// Puts the table's words in ascending order, ignoring the case of A to Z.
void sort_words(word_table& table);

/// Writes the table's words to standard output, one line each, in the table's order.
void write_words(const word_table& table);

#endif
