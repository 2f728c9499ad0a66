// The word list engine: reads words into the table, sorts it, writes it without duplicates.
#ifndef QUILLORN_WORDLIST_H
#define QUILLORN_WORDLIST_H

#include <stdint.h>

struct stream;

/// Slots in the word table. Storing the 5,000th word ends the run, so at most 4,999 are sorted.
constexpr uint16_t MAX_WORDS = 5000;

/// The word table's slots: pointers to the words, in input order until sorted.
using word_table = char* [MAX_WORDS];

/// One bit for each slot of the sorted table, bit k % 64 of word k / 64, set where a group of words
/// equal ignoring case ends.
using group_ends = uint64_t[(MAX_WORDS + 63) / 64];

/// Fills slots from 0 on with the words of the input until its end, and returns their count.
/// Ends the process (status 1) when the heap runs out, at the 5,000th word, or on a failed read.
uint16_t read_words(stream* input, char** slots);

/// Puts slots 0 to count-1 (count at most MAX_WORDS), words of letters on the heap as read_words stores
/// them, in ascending order ignoring the case of A to Z, the word read last of each group last, and sets in
/// ends the bits of the slots where a group ends (the others, up to the next multiple of 64, cleared).
void sort_words(char** slots, uint16_t count, uint64_t* ends);

/// Writes the slots that ends marks, as sort_words left both, to standard output, one line each:
/// one line per group of words equal ignoring case.
void write_words(char* const* slots, uint16_t count, const uint64_t* ends);

#endif
