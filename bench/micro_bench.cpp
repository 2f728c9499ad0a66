// Micro-benchmarks: the sort of a full table, and the reader over separators.
#include "platform/heap.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "wordlist/wordlist.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A small fixed generator, so that every run and every machine sees the same words.
struct lcg {
    std::uint64_t state;
    std::uint32_t next()
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 33);
    }
    double unit()
    {
        return next() / 2147483648.0;
    }
};

// count words of a text: drawn from a vocabulary of 1,200 with a skewed frequency, so
// that most of them repeat, a sixth capitalised and a few in capitals throughout.
std::vector<std::string> text_words(std::size_t count)
{
    lcg rng{12345};
    std::vector<std::string> vocabulary(1200);
    for (std::string& w : vocabulary) {
        std::size_t length = 3 + rng.next() % 9;
        for (std::size_t i = 0; i < length; ++i)
            w += static_cast<char>('a' + rng.next() % 26);
    }
    std::vector<std::string> words;
    for (std::size_t k = 0; k < count; ++k) {
        double r = rng.unit();
        std::string w = vocabulary[static_cast<std::size_t>(1200 * r * r * r)];
        std::uint32_t c = rng.next() % 100;
        if (c < 15)
            w[0] = static_cast<char>(w[0] - 0x20);
        else if (c < 18)
            for (char& ch : w)
                ch = static_cast<char>(ch - 0x20);
        words.push_back(w);
    }
    return words;
}

// count different words of 1 to 31 letters, each letter in either case: the
// sort's hardest table, where no word settles early as part of a group.
std::vector<std::string> distinct_words(std::size_t count)
{
    lcg rng{4242};
    std::vector<std::string> words;
    std::set<std::string> seen;
    while (words.size() < count) {
        std::string w;
        std::string folded;
        for (std::size_t n = 1 + rng.next() % 31; n > 0; --n) {
            const char c = static_cast<char>('a' + rng.next() % 26);
            w += rng.next() % 2 != 0 ? static_cast<char>(c - 0x20) : c;
            folded += c;
        }
        if (seen.insert(folded).second)
            words.push_back(w);
    }
    return words;
}

// Digits, punctuation, blanks and CR LF, with no letter at all.
std::string separators_only(std::size_t size)
{
    static const char alphabet[] = "0123456789 .,;:!?-()'\"\t #%&*+/<=>[]_{|}~";
    lcg rng{99};
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        if (text.size() % 72 == 70)
            text += "\r\n";
        else
            text += alphabet[rng.next() % (sizeof alphabet - 1)];
    }
    text.resize(size);
    return text;
}

// An input stream over bytes already in memory: once they are handed out, the
// refill reads an empty file and the stream reports its end, as after a real file.
stream memory_stream(std::string& bytes, int empty_file)
{
    stream s{};
    s.open = true;
    s.handle = empty_file;
    s.reading = true;
    s.ready = true;
    s.buffer = reinterpret_cast<unsigned char*>(bytes.data());
    s.size = bytes.size();
    s.end = bytes.size();
    return s;
}

int empty_file()
{
    static const int handle = os_open_read("/dev/null");
    if (handle < 0)
        std::abort();
    return handle;
}

// The words stored on the heap, as the reader stores them, in the order given.
std::vector<char*> stored(const std::vector<std::string>& words)
{
    std::vector<char*> input;
    for (const std::string& w : words) {
        char* block = static_cast<char*>(heap_alloc(w.size() + 1));
        std::memcpy(block, w.c_str(), w.size() + 1);
        input.push_back(block);
    }
    return input;
}

// The table is refilled in input order before each sort; the copy is a small part of the time.
void sort_table(benchmark::State& state, const std::vector<std::string>& words)
{
    const std::size_t n = words.size();
    const std::vector<char*> input = stored(words);
    static word_table slots;
    static group_ends ends;
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), slots);
        sort_words(slots, static_cast<std::uint16_t>(n), ends);
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

// sort_words of the words of a text, most of them repeats.
void sort_words_table(benchmark::State& state)
{
    sort_table(state, text_words(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(sort_words_table)->Arg(625)->Arg(1250)->Arg(2500)->Arg(4999)->Complexity(benchmark::oN);

// sort_words of words no two of which are equal ignoring case.
void sort_words_distinct(benchmark::State& state)
{
    sort_table(state, distinct_words(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(sort_words_distinct)->Arg(625)->Arg(1250)->Arg(2500)->Arg(4999)->Complexity(benchmark::oN);

// read_words over separators only: nothing is stored, so the run can repeat.
void scan_separators(benchmark::State& state)
{
    std::string bytes = separators_only(static_cast<std::size_t>(state.range(0)));
    static word_table slots;
    for (auto _ : state) {
        stream s = memory_stream(bytes, empty_file());
        benchmark::DoNotOptimize(read_words(&s, slots));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(scan_separators)->Range(1 << 16, 1 << 24)->Complexity(benchmark::oN);

} // namespace
