// The word reader: splits the input into words of ASCII letters and stores each on the heap.
#include "wordlist.h"

#include "../platform/heap.h"
#include "../platform/process.h"
#include "../platform/stream.h"

#include <bit>
#include <cstring>

namespace {

// Every byte that is not one of the 52 ASCII letters is a separator, 0x80 to 0xFF included.
constexpr bool is_letter(unsigned c)
{
    return ((c | 0x20u) - 'a') < 26u;
}

constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101u;

// The high bit of each byte of the result is set where that byte of w is a letter.
// Each byte is tested on its own, with no carry or borrow from its neighbours:
// with the case bit set, a letter is a byte above 0x60 and below 0x7B whose high
// bit is clear.
constexpr std::uint64_t letter_bytes(std::uint64_t w)
{
    const std::uint64_t y = w | EVERY_BYTE * 0x20u;
    const std::uint64_t low = y & EVERY_BYTE * 0x7Fu;
    const std::uint64_t below_7b = EVERY_BYTE * (0x7Fu + 0x7Bu) - low;
    const std::uint64_t above_60 = low + EVERY_BYTE * (0x7Fu - 0x60u);
    return below_7b & above_60 & ~y & (EVERY_BYTE * 0x80u);
}

static_assert(letter_bytes(0x40'41'5A'5B'60'61'7A'7Bu) == 0x00'80'80'00'00'80'80'00u);
static_assert(letter_bytes(0xC1'E1'FA'DA'30'2D'0D'0Au) == 0);

constexpr std::uint64_t HIGH_BITS = EVERY_BYTE * 0x80u;

// The index of the first byte, in memory order, whose high bit is set in found (not 0).
constexpr std::size_t first_marked(std::uint64_t found)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(found)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(found)) / 8;
}

std::uint64_t load8(const unsigned char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// How many of the n bytes at p come before the first letter, eight at a time
// while eight remain. A text is mostly words, but a long stretch of digits,
// blanks or binary costs a few instructions per eight bytes instead of a call
// of get_word for each.
std::size_t leading_separators(const unsigned char* p, std::size_t n)
{
    std::size_t i = 0;
    for (; n - i >= 8; i += 8)
        if (std::uint64_t found = letter_bytes(load8(p + i)); found != 0)
            return i + first_marked(found);
    while (i < n && !is_letter(p[i]))
        ++i;
    return i;
}

// How many of the n bytes at p are letters before the first separator, copied
// to out as they are counted. Eight bytes are copied at a time while eight
// remain, so out must have room for n bytes; what lies after the letters
// there is of no meaning.
std::size_t leading_letters(const unsigned char* p, std::size_t n, char* out)
{
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        const std::uint64_t w = load8(p + i);
        std::memcpy(out + i, &w, sizeof w);
        if (std::uint64_t stop = ~letter_bytes(w) & HIGH_BITS; stop != 0)
            return i + first_marked(stop);
    }
    for (; i < n && is_letter(p[i]); ++i)
        out[i] = static_cast<char>(p[i]);
    return i;
}

// The heap copy of a word whose length is known.
char* copy_word(const char* word, std::size_t length)
{
    char* block = static_cast<char*>(heap_alloc(length + 1));
    if (block != nullptr)
        std::memcpy(block, word, length + 1);
    return block;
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
    const std::size_t room = static_cast<std::size_t>(size);
    std::size_t n = 0;
    for (;;) {
        // The letters already in the stream's buffer are taken straight from it,
        // each byte once and in order, as read_byte would hand them out.
        std::size_t held;
        const unsigned char* bytes = pending_bytes(input, &held);
        const std::size_t k = leading_letters(bytes, held < room - n ? held : room - n, buffer + n);
        n += k;
        if (n == room) {
            // The last letter stored filled the word: it is dropped, and the next call starts after it.
            skip_bytes(input, k);
            buffer[room - 1] = '\0';
            return static_cast<std::int16_t>(room - 1);
        }
        if (k < held) {
            // The byte that stopped the letters is a separator; it is read too.
            skip_bytes(input, k + 1);
            buffer[n] = '\0';
            return static_cast<std::int16_t>(n);
        }
        skip_bytes(input, k);

        // The buffer is spent: the stream refills it, or reports the end.
        if (!fill_buffer(input)) {
            if (n == 0)
                return -1;
            buffer[n] = '\0';
            return static_cast<std::int16_t>(n);
        }
    }
}

char* save_word(const char* word)
{
    return copy_word(word, std::strlen(word));
}

std::uint16_t read_words(stream* input, char** slots)
{
    char buffer[WORD_BUF_SIZE];
    std::uint16_t count = 0;
    for (;;) {
        // Separators in the buffer are passed over here; each would give get_word's 0.
        std::size_t held;
        const unsigned char* bytes = pending_bytes(input, &held);
        skip_bytes(input, leading_separators(bytes, held));

        std::int16_t n = get_word(input, buffer, WORD_BUF_SIZE);
        if (n < 0)
            break;
        if (n == 0)
            continue;
        char* word = copy_word(buffer, static_cast<std::size_t>(n));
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
