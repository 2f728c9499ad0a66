// Words stored on the program's heap, as the reader stores them.
#include "stored_words.h"

#include "wordlist/wordlist.h"

std::vector<char*> stored_words(const std::vector<std::string>& words)
{
    std::vector<char*> slots;
    for (const std::string& w : words)
        slots.push_back(save_word(w.c_str()));
    return slots;
}
