// Differential fuzz target: any bytes through the reader, sort and writer, checked against a plain model.
#include "platform/faults.h"
#include "platform/heap.h"
#include "platform/stream.h"
#include "wordlist/wordlist.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The program's heap hands out blocks from chunks that are never freed, which
// an in-process fuzzer cannot afford over millions of inputs. This heap gives
// every block a malloc of its own, so that the sanitizer knows each block's
// exact bounds, and frees the blocks of an input once it has been checked.
namespace {

std::vector<void*> run_blocks;
bool keep_blocks = false; // blocks that outlive an input, such as standard output's buffer

} // namespace

void* heap_alloc(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr && !keep_blocks)
        run_blocks.push_back(block);
    return block;
}

void fail_heap(unsigned long, unsigned long)
{
}

// The program's reads are linked to this wrapper (--wrap=read), which hands out
// at most read_piece bytes a time, so that words and runs of separators are
// split across refills of the stream's buffer at every kind of place.
namespace {

std::size_t read_piece = 0; // 0: reads as the program asks

} // namespace

extern "C" ssize_t __real_read(int fd, void* buffer, std::size_t size);

extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t size)
{
    return __real_read(fd, buffer, read_piece != 0 && size > read_piece ? read_piece : size);
}

namespace {

int input_fd = -1;
char input_path[64];
int output_fd = -1;

word_table slots;

// Inputs checked, and of them those that reached the word limit, for the report at exit.
unsigned long inputs_checked = 0;
unsigned long inputs_at_limit = 0;

void report_counts()
{
    std::fprintf(stderr,
                 "quillorn_fuzz: %lu inputs checked, %lu of them at the word limit\n",
                 inputs_checked,
                 inputs_at_limit);
}

[[noreturn]] void mismatch(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "\nmismatch: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void check(bool ok, const char* what, const std::string& detail = "")
{
    if (!ok)
        mismatch(what, detail);
}

void release_run_blocks()
{
    for (void* block : run_blocks)
        std::free(block);
    run_blocks.clear();
}

// --- The model: the same rules, written the plain way. ---

bool letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Within a run of letters, every 32nd letter (counting from the run's start) is
// dropped and ends a piece; the pieces between are the words.
std::vector<std::string> model_words(const std::uint8_t* data, std::size_t size,
                                     std::vector<std::size_t>* ends = nullptr)
{
    std::vector<std::string> words;
    std::string piece;
    std::size_t position = 0; // of the current letter within its run, from 1
    for (std::size_t i = 0; i <= size; ++i) {
        bool is_letter = i < size && letter(data[i]);
        if (is_letter) {
            ++position;
            if (position % 32 != 0) {
                piece += static_cast<char>(data[i]);
                continue;
            }
        } else {
            position = 0;
        }
        if (!piece.empty()) {
            words.push_back(piece);
            if (ends != nullptr)
                ends->push_back(i); // one past the piece's last letter
        }
        piece.clear();
    }
    return words;
}

std::string lower(const std::string& word)
{
    std::string key;
    for (char c : word)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Each group of words equal ignoring case, keyed by its lower-case form, with
// every case form in which it occurs.
using model_groups = std::map<std::string, std::set<std::string>>;

model_groups group(const std::vector<std::string>& words)
{
    model_groups groups;
    for (const std::string& w : words)
        groups[lower(w)].insert(w);
    return groups;
}

// --- Running the engine on an input. ---

void load_input(const std::uint8_t* data, std::size_t size)
{
    check(ftruncate(input_fd, 0) == 0, "ftruncate of the input failed");
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(input_fd, data + done, size - done, static_cast<off_t>(done));
        check(n > 0, "pwrite of the input failed");
        done += static_cast<std::size_t>(n);
    }
}

std::string contents(int fd)
{
    std::string bytes;
    char piece[4096];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(fd, piece, sizeof piece, at);
        check(n >= 0, "pread failed");
        if (n == 0)
            return bytes;
        bytes.append(piece, static_cast<std::size_t>(n));
        at += n;
    }
}

void rewind_output()
{
    check(ftruncate(output_fd, 0) == 0 && lseek(1, 0, SEEK_SET) == 0, "can't reset the output");
}

// The word limit ends the process, so an input that reaches it is read in a
// child, whose status and streams are then checked.
void check_limit_in_child()
{
    int out = memfd_create("fuzz-limit-out", 0);
    int err = memfd_create("fuzz-limit-err", 0);
    check(out >= 0 && err >= 0, "memfd_create failed");
    pid_t pid = fork();
    check(pid >= 0, "fork failed");
    if (pid == 0) {
        dup2(out, 1);
        dup2(err, 2);
        stream* input = open_read(input_path);
        if (input == nullptr)
            _exit(3);
        read_words(input, slots);
        _exit(0); // read_words returned: the limit was not enforced
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    std::string child_out = contents(out);
    std::string child_err = contents(err);
    close(out);
    close(err);
    check(WIFEXITED(status) && WEXITSTATUS(status) == 1,
          "the word limit did not end the run with status 1",
          "wait status " + std::to_string(status));
    check(child_err == "\r\ntoo many words\r\n", "wrong message at the word limit", child_err);
    check(child_out.empty(), "standard output written at the word limit", child_out);
}

void check_reader(const std::vector<std::string>& words, std::uint16_t count)
{
    check(count == words.size(),
          "word count differs",
          "engine " + std::to_string(count) + ", model " + std::to_string(words.size()));
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] != slots[i])
            mismatch("word differs",
                     "slot " + std::to_string(i) + ": engine \"" + std::string(slots[i]) + "\", model \""
                         + words[i] + "\"");
}

void check_sort(std::vector<char*> before, std::uint16_t count)
{
    std::vector<char*> after(slots, slots + count);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    check(before == after, "the sort lost or duplicated a slot");
}

// The output must be one CR LF line per group, in the order of the groups'
// lower-case keys, each line one of the forms that the group has in the input.
void check_output(const model_groups& groups, const std::string& out)
{
    std::size_t at = 0;
    auto g = groups.begin();
    while (at < out.size()) {
        std::size_t end = out.find("\r\n", at);
        check(end != std::string::npos, "output ends without CR LF", out.substr(at));
        std::string line = out.substr(at, end - at);
        check(g != groups.end(), "more lines than groups", line);
        check(g->second.count(line) == 1,
              "line is not a form of its group found in the input",
              "line \"" + line + "\", group \"" + g->first + "\"");
        ++g;
        at = end + 2;
    }
    check(g == groups.end(),
          "fewer lines than groups",
          "first missing group \"" + (g == groups.end() ? std::string() : g->first) + "\"");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    input_fd = memfd_create("fuzz-input", 0);
    output_fd = memfd_create("fuzz-output", 0);
    check(input_fd >= 0 && output_fd >= 0, "memfd_create failed");
    std::snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
    // Standard output stays on the scratch file for the whole session; its
    // buffer is chosen now, kept, and so the same for every input.
    check(dup2(output_fd, 1) == 1, "dup2 of standard output failed");
    keep_blocks = true;
    put_string(std_out, "");
    keep_blocks = false;
    std::atexit(report_counts);
    return 0;
}

namespace {

// One input through the engine, checked against the model.
void check_input(const std::uint8_t* data, std::size_t size, std::size_t piece)
{
    read_piece = piece;
    std::vector<std::string> words = model_words(data, size);
    load_input(data, size);
    ++inputs_checked;
    if (words.size() >= MAX_WORDS) {
        ++inputs_at_limit;
        check_limit_in_child();
        release_run_blocks();
        read_piece = 0;
        return;
    }

    stream* input = open_read(input_path);
    check(input != nullptr, "can't open the input");
    std::uint16_t count = read_words(input, slots);
    check_reader(words, count);

    rewind_output();
    if (count != 0) {
        std::vector<char*> before(slots, slots + count);
        sort_words(slots, count);
        check_sort(before, count);
        write_words(slots, count);
    }
    check(flush_stream(std_out), "writing the output failed");
    close_stream(input);
    check_output(group(words), contents(output_fd));
    release_run_blocks();
    read_piece = 0;
}

// Few inputs that the fuzzer makes hold 5,000 words, so the input is also
// repeated, one copy a line, up to the limit: cut after its 4,999th word it
// must be read whole, cut after its 5,000th it must end the run. Only inputs
// of every sixteenth length, so that the cost stays small and a failing input
// fails again on its own.
void check_repeated_to_the_limit(const std::uint8_t* data, std::size_t size)
{
    std::size_t words = model_words(data, size).size();
    if (size % 16 != 0 || words == 0 || words >= MAX_WORDS)
        return;
    std::size_t copies = (MAX_WORDS + words - 1) / words;
    if (copies * (size + 1) > (1u << 20))
        return;
    std::vector<std::uint8_t> repeated;
    for (std::size_t i = 0; i < copies; ++i) {
        repeated.insert(repeated.end(), data, data + size);
        repeated.push_back('\n');
    }
    std::vector<std::size_t> ends;
    model_words(repeated.data(), repeated.size(), &ends);
    check(ends.size() >= MAX_WORDS, "the repeated input is short of the limit");
    check_input(repeated.data(), ends[MAX_WORDS - 2], 0);
    check_input(repeated.data(), ends[MAX_WORDS - 1], 4093);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The size picks the read pieces: one byte at a time, around the eight
    // bytes that the scanner takes at once, around a word's 32, or whole.
    constexpr std::size_t PIECES[] = {1, 2, 3, 7, 8, 9, 31, 32, 33, 100, 4096, 0};
    check_input(data, size, PIECES[size % (sizeof PIECES / sizeof PIECES[0])]);
    check_repeated_to_the_limit(data, size);
    return 0;
}
