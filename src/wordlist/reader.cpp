// The word reader: splits the input into words of ASCII letters and stores each on the heap.
#include "wordlist.h"

#include "../platform/heap.h"
#include "../platform/process.h"
#include "../platform/stream.h"

#include <cstring>

namespace {

// Every byte that is not one of the 52 ASCII letters is a separator, 0x80 to 0xFF included.
constexpr bool is_letter(int c)
{
    return static_cast<unsigned>((c | 0x20) - 'a') < 26u;
}

[[noreturn]] void give_up(stream* input, const char* message)
{
    close_stream(input);
    put_string(std_err, message);
    exit_process(1);
}

} // namespace

std::int16_t get_word(stream* input, char* buffer, std::int16_t size)
{
    std::int16_t n = 0;
    for (;;) {
        int c = read_byte(input);
        if (c == END_OF_INPUT) {
            if (n == 0)
                return -1;
            buffer[n] = '\0';
            return n;
        }
        if (!is_letter(c)) {
            buffer[n] = '\0';
            return n;
        }
        buffer[n++] = static_cast<char>(c);
        if (n == size) {
            // The letter just stored is dropped: the next call starts after it.
            buffer[size - 1] = '\0';
            return static_cast<std::int16_t>(size - 1);
        }
    }
}

char* save_word(const char* word)
{
    std::size_t length = std::strlen(word);
    char* block = static_cast<char*>(heap_alloc(length + 1));
    if (block != nullptr)
        std::memcpy(block, word, length + 1);
    return block;
}

std::uint16_t read_words(stream* input, char** slots)
{
    char buffer[WORD_BUF_SIZE];
    std::uint16_t count = 0;
    for (;;) {
        std::int16_t n = get_word(input, buffer, WORD_BUF_SIZE);
        if (n < 0)
            break;
        if (n == 0)
            continue;
        char* word = save_word(buffer);
        if (word == nullptr)
            give_up(input, "\ncan't allocate memory\n");
        slots[count++] = word;
        // The test follows the store: the 5,000th word is kept, then the run ends.
        if (count >= MAX_WORDS)
            give_up(input, "\ntoo many words\n");
    }
    // A failed read ends the input like its real end; it must not pass for a whole list.
    if (stream_failed(input))
        give_up(input, "\ncan't read input\n");
    return count;
}
