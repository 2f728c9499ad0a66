// Differential fuzz target: the whole program run in process on any bytes, checked against a plain model.
#include "support/faults.h"
#include "wordlist/wordlist.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// The program's entry, built again under this name for the target.
int quillorn_main(int argc, char** argv);

// The program's reads and writes are linked to these wrappers (--wrap), which
// stand in for the system while a run is on: reads hand out the text from
// memory, as many bytes as the stream asks for, which its read seam keeps to
// the run's piece, so that words and runs of separators are split across
// refills of the stream's buffer at every kind of place; writes of standard
// output and standard error are collected in memory.
// A short write, when one is armed, is the write seam's doing.
namespace {

bool in_run = false;
const std::uint8_t* run_text = nullptr;
std::size_t run_text_size = 0;
std::size_t run_text_read = 0;
std::string run_output;
std::string run_error;

} // namespace

extern "C" ssize_t __real_read(int fd, void* buffer, std::size_t size);
extern "C" ssize_t __real_write(int fd, const void* buffer, std::size_t size);

extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t size)
{
    if (!in_run)
        return __real_read(fd, buffer, size);
    // The program reads one input in a run, standard input or its file operand.
    std::size_t n = std::min(size, run_text_size - run_text_read);
    if (n != 0)
        std::memcpy(buffer, run_text + run_text_read, n);
    run_text_read += n;
    return static_cast<ssize_t>(n);
}

extern "C" ssize_t __wrap_write(int fd, const void* buffer, std::size_t size)
{
    if (!in_run || (fd != 1 && fd != 2))
        return __real_write(fd, buffer, size);
    (fd == 1 ? run_output : run_error).append(static_cast<const char*>(buffer), size);
    return static_cast<ssize_t>(size);
}

namespace {

// --- An input: four bytes that set up the run, then the text. ---
//
// Byte 0: the command line (low four bits) and the read pieces (high four).
// Byte 1: the fault armed (low three bits); bits 3 to 6 at 14 or 15 repeat the
//         text up to 4,999 or 5,000 words; bit 7 cuts every write short as well.
// Bytes 2 and 3: a number that places the fault, taken modulo what the run can reach.
constexpr std::size_t HEADER = 4;

enum fault_kind : unsigned {
    NO_FAULT,
    MEMORY_REFUSES_ONE,   // one request for a memory block refused
    MEMORY_REFUSES_FROM,  // every request for a memory block from one on refused
    MEMORY_REFUSES_EARLY, // every request from one of the first three on refused
    READ_FAILS,           // reads fail after some bytes
    OUTPUT_FAILS,         // standard output's writes fail from one on
    SHORT_WRITES,         // every write takes at most a few bytes
    NO_FAULT_EITHER,
};

// The read pieces: one byte at a time, around the eight bytes that the
// scanner takes at once, around a word's 32, or as the program asks.
constexpr std::size_t PIECES[] = {0, 1, 2, 3, 7, 8, 9, 31, 32, 33, 100, 4096, 0, 0, 0, 0};

// The command lines; FILE is the text as a file operand, and without one the
// text is standard input.
enum class source { standard_input, file, none };
struct command_line {
    std::vector<const char*> args;
    bool quiet;
    source from;
    const char* err; // the whole of standard error when the command line is refused
};

#define USAGE "QUILLORN v" QUILLORN_VERSION "\r\nusage: quillorn [-q] [wordsfile]\r\n"
constexpr const char* FILE_OPERAND = "FILE";

const command_line COMMAND_LINES[16] = {
    {{}, false, source::standard_input, nullptr},
    {{"-q"}, true, source::standard_input, nullptr},
    {{FILE_OPERAND}, false, source::file, nullptr},
    {{"-q", FILE_OPERAND}, true, source::file, nullptr},
    {{"-Q", FILE_OPERAND}, true, source::file, nullptr},
    {{"-quiet"}, true, source::standard_input, nullptr},
    {{FILE_OPERAND, "ignored"}, false, source::file, nullptr},
    {{"-q", "-q"}, true, source::standard_input, nullptr},
    {{"-x"}, false, source::none, "unknown option\r\n" USAGE},
    {{"-"}, false, source::none, "unknown option\r\n" USAGE},
    {{"-q", FILE_OPERAND, "extra"}, false, source::none, USAGE},
    {{"/nonexistent/words"}, false, source::none, "/nonexistent/words: can't open file\r\n"},
    {{"-q", "/"}, true, source::none, "/: can't open file\r\n"},
    {{}, false, source::standard_input, nullptr},
    {{"-q"}, true, source::standard_input, nullptr},
    {{FILE_OPERAND}, false, source::file, nullptr},
};

struct setup {
    const command_line* line;
    std::size_t piece;
    fault_kind fault;
    unsigned repeat; // up to 13: as it is; 14: repeated to 4,999 words; 15: to 5,000
    bool short_writes;
    unsigned number;
};

setup read_setup(const std::uint8_t* h)
{
    return setup{&COMMAND_LINES[h[0] & 15u],
                 PIECES[h[0] >> 4],
                 static_cast<fault_kind>(h[1] & 7u),
                 (h[1] >> 3) & 15u,
                 (h[1] & 128u) != 0,
                 static_cast<unsigned>(h[2] | h[3] << 8)};
}

// --- The program's run, caught at its end. ---

int input_fd = -1;
char input_path[64];
int output_fd = -1;
// Standard error stays the fuzzer's own, so that a sanitizer's report reaches
// it; whether it is a terminal decides whether the program buffers it.
bool error_on_console = false;
int saved_output = -1;
int saved_error = -1;

std::jmp_buf run_ended;
int run_status = -1;

void end_of_run(int status)
{
    run_status = status;
    std::longjmp(run_ended, 1);
}

[[noreturn]] void mismatch(const char* what, const std::string& detail)
{
    dup2(saved_error, 2);
    std::fprintf(stderr, "\nmismatch: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void check(bool ok, const char* what, const std::string& detail = "")
{
    if (!ok)
        mismatch(what, detail);
}

void arm(const setup& s, unsigned long place)
{
    switch (s.fault) {
    case MEMORY_REFUSES_ONE:
        fail_memory(place, place);
        break;
    case MEMORY_REFUSES_FROM:
    case MEMORY_REFUSES_EARLY:
        fail_memory(place, static_cast<unsigned long>(-1));
        break;
    case READ_FAILS:
        fail_read_after(place);
        break;
    case OUTPUT_FAILS:
        fail_output_from(place);
        break;
    case SHORT_WRITES:
        shorten_writes(place);
        break;
    case NO_FAULT:
    case NO_FAULT_EITHER:
        break;
    }
    if (s.short_writes && s.fault != SHORT_WRITES)
        shorten_writes(1 + s.number % 7);
}

struct outcome {
    std::string out;
    std::string err;
    int status;
    unsigned long memory_requests = 0; // what the seam counted of the run's requests for memory blocks
};

// Runs the program once, its standard input and output on scratch files that
// are no terminal, and gives the process back its own descriptors when the run
// has ended (the program closes all three).
outcome run(const setup& s, const std::uint8_t* text, std::size_t size, unsigned long place)
{
    std::vector<char*> argv{const_cast<char*>("quillorn")};
    for (const char* a : s.line->args)
        argv.push_back(const_cast<char*>(a == FILE_OPERAND ? input_path : a));
    argv.push_back(nullptr);

    release_memory();
    restart_streams();
    disarm_faults();
    arm(s, place);
    run_text = text;
    run_text_size = size;
    run_text_read = 0;
    // 0: reads as the program asks, with the seam unarmed as a user's run has it.
    if (s.piece != 0)
        shorten_reads(s.piece);
    run_output.clear();
    run_error.clear();
    check(dup2(input_fd, 0) == 0 && dup2(output_fd, 1) == 1, "dup2 failed");
    run_status = -1;
    in_run = true;
    if (setjmp(run_ended) == 0)
        quillorn_main(static_cast<int>(argv.size() - 1), argv.data());
    in_run = false;
    dup2(saved_output, 1);
    dup2(saved_error, 2);
    const unsigned long requests = memory_requests();
    // Every block of the run goes back now, so that the fuzzer sees no leak.
    release_memory();
    check(run_status >= 0, "the program returned from its entry instead of ending the process");
    return outcome{run_output, run_error, run_status, requests};
}

// --- The model: the same rules, written the plain way. ---

bool letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The words of a text, each ended by a NUL in one block.
struct model_words {
    std::string bytes;
    std::vector<std::size_t> starts; // where each word begins in bytes
    std::vector<std::size_t> ends;   // one past each word's last letter in the text

    std::size_t count() const
    {
        return starts.size();
    }
    std::size_t length(std::size_t k) const
    {
        return (k + 1 < starts.size() ? starts[k + 1] : bytes.size()) - starts[k] - 1;
    }
};

// Within a run of letters, every 32nd letter (counting from the run's start) is
// dropped and ends a piece; the pieces between are the words.
model_words words_of(const std::uint8_t* data, std::size_t size)
{
    model_words words;
    std::size_t start = 0;    // of the current piece
    std::size_t position = 0; // of the current letter within its run, from 1
    for (std::size_t i = 0; i <= size; ++i) {
        bool is_letter = i < size && letter(data[i]);
        if (is_letter) {
            if (position++ % 32 == 0)
                start = i; // the first letter of a run, or the one after a dropped letter
            if (position % 32 != 0)
                continue;
        } else {
            position = 0;
        }
        if (i > start) {
            words.starts.push_back(words.bytes.size());
            words.bytes.append(reinterpret_cast<const char*>(data) + start, i - start);
            words.bytes.push_back('\0');
            words.ends.push_back(i);
        }
        start = i + 1;
    }
    return words;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The list the program must write: one line for each group of words equal
// ignoring case, in the order of their lower-case forms (only A to Z fold,
// and a word orders before the longer words it begins), each in the form of
// the group's word read last.
std::string model_list(const model_words& words)
{
    std::map<std::string, std::string> last_form;
    for (std::size_t k = 0; k < words.count(); ++k) {
        const std::string word(words.bytes.data() + words.starts[k], words.length(k));
        std::string folded = word;
        for (char& c : folded)
            c = lower(c);
        last_form[folded] = word;
    }
    std::string list;
    for (const auto& [folded, form] : last_form)
        list += form + "\r\n";
    return list;
}

// Where the fault is placed: its number taken modulo what the run can reach.
unsigned long place_of(const setup& s, std::size_t size)
{
    switch (s.fault) {
    case MEMORY_REFUSES_ONE:
    case MEMORY_REFUSES_FROM:
        // A run of 4,999 words of 31 letters takes a few dozen blocks at most.
        return 1 + s.number % 48;
    case MEMORY_REFUSES_EARLY:
        return 1 + s.number % 3;
    case READ_FAILS:
        return s.number % (size + 2);
    case OUTPUT_FAILS:
        return 1 + s.number % 48;
    case SHORT_WRITES:
        return 1 + s.number % 1100;
    default:
        return 0;
    }
}

// What the program must leave for a run on the text, with no memory or
// output fault: a failed read, when armed, ends the text where it fails.
outcome whole_run(const setup& s, const std::uint8_t* text, std::size_t size, unsigned long place)
{
    const command_line& c = *s.line;
    if (c.from == source::none)
        return outcome{"", c.err, 1};
    const bool read_fails = s.fault == READ_FAILS && place <= size;
    const model_words words = words_of(text, read_fails ? place : size);

    std::string err = c.quiet ? "" : "Reading";
    auto failed = [&](const char* message) { return outcome{"", err + "\r\n" + message + "\r\n", 1}; };
    if (words.count() >= MAX_WORDS)
        return failed("too many words");
    if (read_fails)
        return failed("can't read input");
    if (words.count() == 0)
        return outcome{"", err + (c.quiet ? "" : ", done.\r\n"), 0};
    if (!c.quiet)
        err += ", sorting " + std::to_string(words.count()) + " words, writing";
    return outcome{model_list(words), err + (c.quiet ? "" : ", done.\r\n"), 0};
}

// The run as it must end when memory was refused: nothing on standard output,
// the message on a line of its own.
outcome out_of_memory(const setup& s)
{
    return outcome{"", std::string(s.line->quiet ? "" : "Reading") + "\r\ncan't allocate memory\r\n", 1};
}

// --- The session. ---

// What the runs ended with, for the report at exit.
unsigned long runs = 0;
unsigned long ended[6] = {}; // complete, command line, memory, limit, read, write

void count(const outcome& o)
{
    ++runs;
    const std::string& e = o.err;
    auto ends_with = [&](const char* tail) {
        const std::size_t n = std::strlen(tail);
        return e.size() >= n && e.compare(e.size() - n, n, tail) == 0;
    };
    if (o.status == 0)
        ++ended[0];
    else if (ends_with("can't allocate memory\r\n"))
        ++ended[2];
    else if (ends_with("too many words\r\n"))
        ++ended[3];
    else if (ends_with("can't read input\r\n"))
        ++ended[4];
    else if (ends_with("can't write output\r\n"))
        ++ended[5];
    else
        ++ended[1];
}

void report_counts()
{
    std::fprintf(stderr,
                 "quillorn_fuzz: %lu runs checked: %lu complete, %lu refused command lines, %lu out of memory, "
                 "%lu at the word limit, %lu failed reads, %lu failed writes\n",
                 runs,
                 ended[0],
                 ended[1],
                 ended[2],
                 ended[3],
                 ended[4],
                 ended[5]);
}

std::string shown(const outcome& o)
{
    return "status " + std::to_string(o.status) + "\nstandard error: \"" + o.err + "\"\nstandard output, "
        + std::to_string(o.out.size()) + " bytes: \"" + o.out.substr(0, 400) + "\"";
}

void expect(const outcome& got, const outcome& expected, const char* what)
{
    if (got.status != expected.status || got.err != expected.err || got.out != expected.out)
        mismatch(what, "expected " + shown(expected) + "\ngot " + shown(got));
}

void check_run(const setup& s, const std::uint8_t* text, std::size_t size)
{
    const unsigned long place = place_of(s, size);
    const outcome whole = whole_run(s, text, size, place);
    const outcome got = run(s, text, size, place);
    count(got);
    switch (s.fault) {
    case MEMORY_REFUSES_ONE:
    case MEMORY_REFUSES_FROM:
    case MEMORY_REFUSES_EARLY:
        // A block refused ends the run at once; a run that never asked for it is whole.
        if (got.memory_requests >= place)
            expect(got, out_of_memory(s), "a refused memory block did not end the run as it must");
        else
            expect(got, whole, "a run that was granted every block it asked for differs from the model");
        return;
    case OUTPUT_FAILS:
        // A failed write of the list ends it there: what came before is the
        // list's start, none of it when the first write failed, and the
        // message follows the progress line; a run that wrote less than
        // place times is whole.
        if (got.status != 0 && whole.status == 0 && !whole.out.empty()) {
            const std::string progress = s.line->quiet ? "" : whole.err.substr(0, whole.err.size() - 9);
            expect(got,
                   outcome{whole.out.substr(0, got.out.size()), progress + "\r\ncan't write output\r\n", 1},
                   "a failed write did not end the list as it must");
            check(got.out.size() < whole.out.size(), "a failed write left the whole list", shown(got));
            check(place != 1 || got.out.empty(), "bytes written before the first write", shown(got));
            return;
        }
        expect(got, whole, "the run differs from the model");
        return;
    default:
        expect(got, whole, "the run differs from the model");
    }
}

// Few inputs that the fuzzer makes hold 5,000 words, so the text may also be
// repeated, one copy a line, and cut after its 4,999th word or its 5,000th.
std::vector<std::uint8_t> repeated_to_the_limit(const std::uint8_t* text, std::size_t size, bool over)
{
    const model_words once = words_of(text, size);
    if (once.count() == 0)
        return {};
    // The line end after each copy separates: every copy holds the same words.
    const std::size_t last = over ? MAX_WORDS - 1 : MAX_WORDS - 2;
    const std::size_t copies = last / once.count();
    const std::size_t cut = copies * (size + 1) + once.ends[last % once.count()];
    if (cut > (1u << 20))
        return {};
    std::vector<std::uint8_t> repeated;
    repeated.reserve(cut + size);
    for (std::size_t i = 0; i <= copies; ++i) {
        repeated.insert(repeated.end(), text, text + size);
        repeated.push_back('\n');
    }
    repeated.resize(cut);
    return repeated;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The program opens its file operand and tells a terminal from a file: the
    // descriptors are real, but what is read from them and written to them passes
    // through the wrappers above.
    input_fd = memfd_create("fuzz-input", 0);
    output_fd = memfd_create("fuzz-output", 0);
    saved_output = dup(1);
    saved_error = dup(2);
    error_on_console = isatty(2) == 1;
    check(input_fd >= 0 && output_fd >= 0 && saved_output >= 0 && saved_error >= 0,
          "can't make the scratch files");
    std::snprintf(input_path, sizeof input_path, "/proc/self/fd/%d", input_fd);
    catch_exit(end_of_run);
    std::atexit(report_counts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t plain[HEADER] = {};
    const setup s = read_setup(size >= HEADER ? data : plain);
    const std::uint8_t* text = size >= HEADER ? data + HEADER : data;
    const std::size_t text_size = size >= HEADER ? size - HEADER : size;
    if (s.repeat >= 14) {
        std::vector<std::uint8_t> repeated = repeated_to_the_limit(text, text_size, s.repeat == 15);
        if (!repeated.empty()) {
            check_run(s, repeated.data(), repeated.size());
            return 0;
        }
    }
    check_run(s, text, text_size);
    return 0;
}
