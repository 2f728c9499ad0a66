// Words stored on the program's heap, as the reader stores them.
#include "stored_words.h"

#include "platform/heap.h"

#include <cstring>

char* store_word(const std::string& word)
{
    char* block = static_cast<char*>(heap_alloc(word.size() + 1));
    if (block != nullptr)
        std::memcpy(block, word.c_str(), word.size() + 1);
    return block;
}

std::vector<char*> stored_words(const std::vector<std::string>& words)
{
    std::vector<char*> slots;
    for (const std::string& w : words)
        slots.push_back(store_word(w));
    return slots;
}
