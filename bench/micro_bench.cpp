// Micro-benchmarks: the sort of a filled table, and the reader over separators.
#include "platform/stream.h"
#include "wordlist/table.h"
#include "wordlist/wordlist.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <unistd.h>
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

// A table filled with the words as the reader fills it, and its words and
// heads as they stand before a sort, which reorders the one and turns the
// other into its keys.
struct filled_table {
    word_table table{};
    std::vector<char*> words;
    std::vector<std::uint64_t> heads;
};

filled_table* filled(const std::vector<std::string>& words)
{
    auto* f = new filled_table;
    start_table(f->table);
    for (const std::string& w : words) {
        unsigned char letters[WORD_READ] = {};
        std::memcpy(letters, w.data(), w.size());
        if (!add_word(f->table, letters, w.size()))
            std::abort();
    }
    f->words.assign(f->table.words, f->table.words + f->table.distinct);
    f->heads.assign(f->table.heads, f->table.heads + f->table.distinct);
    return f;
}

// The table is put back as read before each sort; the copy is a small part of the time.
void sort_table(benchmark::State& state, const std::vector<std::string>& words)
{
    filled_table* const f = filled(words);
    for (auto _ : state) {
        std::copy(f->words.begin(), f->words.end(), f->table.words);
        std::copy(f->heads.begin(), f->heads.end(), f->table.heads);
        sort_words(f->table);
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

// sort_words of the words of a text, most of them repeats, which the table stores once.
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

// read_words over a file of separators only: nothing is stored, so the run
// can repeat; the file is read from the page cache each time.
void scan_separators(benchmark::State& state)
{
    const std::string bytes = separators_only(static_cast<std::size_t>(state.range(0)));
    char path[] = "/tmp/quillorn-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || close(fd) != 0)
        std::abort();
    static word_table table;
    for (auto _ : state) {
        if (!open_input(path))
            std::abort();
        benchmark::DoNotOptimize(read_words(table));
        close_stream(input_stream);
    }
    unlink(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(scan_separators)->Range(1 << 16, 1 << 24)->Complexity(benchmark::oN);

} // namespace
