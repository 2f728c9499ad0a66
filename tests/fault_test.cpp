// Failures made to happen: heap blocks refused, reads and writes failing, output closed.
#include "support/run_program.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// K distinct words, padded with blanks so that the input spans several read buffers.
std::string padded_words(int k)
{
    std::string text;
    for (int i = 0; i < k; ++i) {
        std::string word = "w";
        for (int v = i; v > 0; v /= 26)
            word += static_cast<char>('a' + v % 26);
        text += word + std::string(150, ' ');
    }
    return text;
}

// How many faults of each kind the tests in this process injected, and how many
// runs ended with status 0 although standard output did not hold the whole list.
struct fault_tally {
    unsigned long heap_block = 0;
    unsigned long heap_from = 0;
    unsigned long read = 0;
    unsigned long write = 0;
    unsigned long closed_output = 0;
    unsigned long false_success = 0;
};

fault_tally tally;

class tally_report : public testing::Environment {
public:
    void TearDown() override
    {
        unsigned long tried
            = tally.heap_block + tally.heap_from + tally.read + tally.write + tally.closed_output;
        if (tried == 0)
            return;
        std::printf("faults tried: %lu heap blocks refused one at a time, %lu heaps exhausted from a block on, "
                    "%lu reads failed, %lu writes failed, %lu runs with standard output closed; "
                    "%lu ended with status 0 and a partial list\n",
                    tally.heap_block,
                    tally.heap_from,
                    tally.read,
                    tally.write,
                    tally.closed_output,
                    tally.false_success);
    }
};

[[maybe_unused]] testing::Environment* const report = testing::AddGlobalTestEnvironment(new tally_report);

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whatever the fault, a run ends either exactly as the run without it, or with
// status 1 and one of the failure messages last on standard error.
void expect_sound(const run_result& r, const run_result& whole, unsigned long& kind)
{
    ++kind;
    if (r.status == 0) {
        if (r.out != whole.out) {
            ++tally.false_success;
            ADD_FAILURE() << "status 0 with a partial list: " << r.out.size() << " of " << whole.out.size()
                          << " bytes";
        }
        return;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, "\r\ncan't allocate memory\r\n")
                || ends_with(r.err, "\r\ncan't read input\r\n")
                || ends_with(r.err, "\r\ncan't write output\r\n") || ends_with(r.err, "\r\ntoo many words\r\n"))
        << r.err;
}

run_result run_faulty(const std::string& input, const std::vector<std::string>& faults,
                      const std::vector<std::string>& args = {}, bool through_pipe = false)
{
    run_options options;
    options.input = input;
    options.input_through_pipe = through_pipe;
    options.program = QUILLORN_FAULTS_BIN;
    options.env = faults;
    return run_program(args, options);
}

run_result run_faulty(const std::string& input, const std::string& fault, std::vector<std::string> args = {})
{
    return run_faulty(input, std::vector<std::string>{fault}, args);
}

std::string numbered(const char* variable, unsigned long n)
{
    return std::string(variable) + "=" + std::to_string(n);
}

// --- The heap ---

// One run to sweep: its input, its arguments, and how it reads.
struct heap_case {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    bool through_pipe;
    bool quiet;
};

std::ostream& operator<<(std::ostream& out, const heap_case& c)
{
    return out << c.name;
}

// The number in ", sorting N words" on a progress line; 0 when there is none.
unsigned long words_sorted(const std::string& err)
{
    std::size_t at = err.find(", sorting ");
    return at == std::string::npos ? 0 : std::stoul(err.substr(at + 10));
}

// The heap requests of a run, in order: the standard error buffer at "Reading"
// (not when quiet), the input buffer at the first read, one block per word, and
// the standard output buffer at the first line written.
struct heap_layout {
    unsigned long first_word;
    unsigned long last_word; // first_word - 1 when there is no word
    unsigned long reached;   // the last request the run makes
};

heap_layout layout_of(const heap_case& c, unsigned long words)
{
    unsigned long first_word = c.quiet ? 2 : 3;
    unsigned long last_word = first_word + words - 1;
    return heap_layout{first_word, last_word, words == 0 ? last_word : last_word + 1};
}

class HeapSweep : public testing::TestWithParam<heap_case> {
protected:
    run_result whole;
    heap_layout layout{};

    void SetUp() override
    {
        const heap_case& c = GetParam();
        whole = run_faulty(c.input, {"QUILLORN_FAIL_HEAP_ONLY=0"}, c.args, c.through_pipe);
        ASSERT_EQ(whole.status, 0);
        std::vector<std::string> loud;
        for (const std::string& a : c.args)
            if (a != "-q")
                loud.push_back(a);
        run_result counted
            = c.quiet ? run_faulty(c.input, {"QUILLORN_FAIL_HEAP_ONLY=0"}, loud, c.through_pipe) : whole;
        layout = layout_of(c, words_sorted(counted.err));
    }

    std::string allocation_failure() const
    {
        return GetParam().quiet ? "\r\ncan't allocate memory\r\n" : "Reading\r\ncan't allocate memory\r\n";
    }

    // A refused word block ends the run before any output; any other refusal
    // leaves a stream unbuffered, and the run writes the same bytes as a whole one.
    void expect_outcome(const run_result& r, bool word_refused) const
    {
        if (word_refused) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, allocation_failure());
            EXPECT_EQ(r.status, 1);
        } else {
            EXPECT_EQ(r.out, whole.out);
            EXPECT_EQ(r.err, whole.err);
            EXPECT_EQ(r.status, 0);
        }
    }

    // Runs the case with the variable set to each request n the run reaches, and one past them.
    template <class refuses_a_word>
    void sweep(const char* variable, unsigned long& kind, refuses_a_word word_refused)
    {
        const heap_case& c = GetParam();
        for (unsigned long n = 1; n <= layout.reached + 1; ++n) {
            SCOPED_TRACE(numbered(variable, n));
            run_result r = run_faulty(c.input, {numbered(variable, n)}, c.args, c.through_pipe);
            expect_sound(r, whole, kind);
            expect_outcome(r, word_refused(n));
        }
    }
};

TEST_P(HeapSweep, EachRefusedBlockEndsAsItShould)
{
    sweep("QUILLORN_FAIL_HEAP_ONLY", tally.heap_block, [&](unsigned long n) {
        return n >= layout.first_word && n <= layout.last_word;
    });
}

TEST_P(HeapSweep, ExhaustedHeapFromAnyBlockOnEndsAsItShould)
{
    // Every word block from n on is refused: the first word read from then on fails.
    sweep("QUILLORN_FAIL_HEAP_FROM", tally.heap_from, [&](unsigned long n) {
        return layout.last_word >= layout.first_word && n <= layout.last_word;
    });
}

std::string long_runs()
{
    return std::string(33, 'x') + " " + std::string(64, 'Y') + " " + std::string(65, 'z');
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HeapSweep,
    testing::Values(heap_case{"FortyWordsOverSeveralReadBuffers", padded_words(40), {}, false, false},
                    heap_case{"FortyWordsThroughAPipe", padded_words(40), {}, true, false},
                    heap_case{"FortyWordsQuietly", padded_words(40), {"-q"}, false, true},
                    heap_case{"SampleTextAsAnOperand", "", {QUILLORN_SAMPLE}, false, false},
                    heap_case{"OneWord", "word", {}, false, false},
                    heap_case{"CaseFormsAndRepeats", "the The THE tHe the apple Apple pear", {}, false, false},
                    heap_case{"LongRunsCut", long_runs(), {}, false, false},
                    heap_case{"NoWords", "123 ,.; \r\n", {}, false, false},
                    heap_case{"EmptyInput", "", {}, false, false}),
    [](const testing::TestParamInfo<heap_case>& run) { return std::string(run.param.name); });

TEST(HeapFault, RefusedAtTheFiveThousandthWordIsStillAnAllocationFailure)
{
    std::string input;
    for (int i = 0; i < 5000; ++i)
        input += "a ";
    run_result limit = run_faulty(input, "QUILLORN_FAIL_HEAP_ONLY=0");
    ASSERT_EQ(limit.err, "Reading\r\ntoo many words\r\n");
    // Requests 1 and 2 are the two buffers; word K is request K + 2.
    for (unsigned long word : {4999ul, 5000ul}) {
        SCOPED_TRACE("word " + std::to_string(word));
        run_result r = run_faulty(input, numbered("QUILLORN_FAIL_HEAP_ONLY", word + 2));
        expect_sound(r, limit, tally.heap_block);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Reading\r\ncan't allocate memory\r\n");
        EXPECT_EQ(r.status, 1);
    }
    run_result after = run_faulty(input, numbered("QUILLORN_FAIL_HEAP_ONLY", 5003));
    expect_sound(after, limit, tally.heap_block);
    EXPECT_EQ(after.err, "Reading\r\ntoo many words\r\n");
    EXPECT_EQ(after.out, "");
    EXPECT_EQ(after.status, 1);
}

TEST(HeapFault, EachWordTakesItsLengthAndOneByte)
{
    // Under a limit on the bytes the heap grants, a run needs exactly: 1,024
    // for standard error's buffer unless quiet, 65,536 for the input's, and
    // each word's length plus one. Standard output's buffer comes last: refused,
    // the list is written unbuffered, to the same bytes.
    struct limit_case {
        const char* name;
        std::string input;
        unsigned long word_bytes;
    };
    const limit_case cases[] = {
        {"one letter", "a", 2},
        {"31 letters", std::string(31, 'x'), 32},
        {"runs of 33, 64 and 65 letters cut", long_runs(), (32 + 2) + (32 + 32) + (32 + 32 + 2)},
        {"case forms and repeats", "the The the Apple", 3 * 4 + 6},
        {"forty words", padded_words(40), 2 + 25 * 3 + 14 * 4}, // w, wb to wz, wab to wnb
    };
    for (const limit_case& c : cases) {
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quiet ? ", quietly" : ""));
            const std::vector<std::string> args
                = quiet ? std::vector<std::string>{"-q"} : std::vector<std::string>{};
            const unsigned long needed = (quiet ? 0 : 1024) + 65536 + c.word_bytes;
            const run_result whole = run_faulty(c.input, "QUILLORN_HEAP_LIMIT=0", args);
            ASSERT_EQ(whole.status, 0);
            run_result enough = run_faulty(c.input, numbered("QUILLORN_HEAP_LIMIT", needed), args);
            EXPECT_EQ(enough.out, whole.out);
            EXPECT_EQ(enough.err, whole.err);
            EXPECT_EQ(enough.status, 0);
            run_result short_by_one = run_faulty(c.input, numbered("QUILLORN_HEAP_LIMIT", needed - 1), args);
            EXPECT_EQ(short_by_one.out, "");
            EXPECT_EQ(short_by_one.err,
                      quiet ? "\r\ncan't allocate memory\r\n" : "Reading\r\ncan't allocate memory\r\n");
            EXPECT_EQ(short_by_one.status, 1);
        }
    }
}

TEST(HeapFault, QuietRunStillReportsIt)
{
    run_result r = run_faulty("word", "QUILLORN_FAIL_HEAP_FROM=1", {"-q"});
    EXPECT_EQ(r.err, "\r\ncan't allocate memory\r\n");
    EXPECT_EQ(r.status, 1);
}

// --- Reading ---

// Every byte count at which the read after it fails, for an input of size bytes:
// a spread over the whole input and the edges of the 64 KiB read buffers.
std::vector<unsigned long> read_fault_points(unsigned long size)
{
    std::vector<unsigned long> points{0, 1, 100, 65535, 65536, 65537, 131071, 131072, 131073, size - 1, size};
    for (unsigned long n = 997; n < size; n += size / 37)
        points.push_back(n);
    return points;
}

TEST(ReadFault, FailedReadAnywhereIsNotEndOfInput)
{
    const std::string input = padded_words(1000); // about 150 KB: three read buffers
    for (bool through_pipe : {false, true}) {
        run_result whole = run_faulty(input,
                                      {"QUILLORN_FAIL_READ_AFTER=" + std::to_string(input.size() + 1)},
                                      {},
                                      through_pipe);
        ASSERT_EQ(whole.status, 0) << "the read after the last byte is the one that sees the end";
        for (unsigned long n : read_fault_points(input.size())) {
            SCOPED_TRACE(std::string(through_pipe ? "pipe" : "file") + ", after " + std::to_string(n)
                         + " bytes");
            run_result r = run_faulty(input, {numbered("QUILLORN_FAIL_READ_AFTER", n)}, {}, through_pipe);
            expect_sound(r, whole, tally.read);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "Reading\r\ncan't read input\r\n");
            EXPECT_EQ(r.status, 1);
        }
    }
}

TEST(ReadFault, FailedReadOfAFileOperandOrAQuietRunIsReported)
{
    const std::string text = padded_words(500);
    temp_file file(text);
    struct point {
        std::vector<std::string> args;
        std::string input;
        const char* after;
        const char* err;
    };
    const point points[] = {
        {{file.path}, "", "0", "Reading\r\ncan't read input\r\n"},
        {{file.path}, "", "40000", "Reading\r\ncan't read input\r\n"},
        {{"-q", file.path}, "", "70000", "\r\ncan't read input\r\n"},
        {{"-q"}, text, "0", "\r\ncan't read input\r\n"},
    };
    const run_result whole = run_program({file.path});
    for (const point& p : points) {
        SCOPED_TRACE(std::string("after ") + p.after);
        run_result r = run_faulty(p.input, {std::string("QUILLORN_FAIL_READ_AFTER=") + p.after}, p.args);
        expect_sound(r, whole, tally.read);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, p.err);
        EXPECT_EQ(r.status, 1);
    }
}

TEST(ReadFault, ShortReadsGiveTheWholeList)
{
    // A pipe written in pieces hands over fewer bytes than asked for, and
    // words and long runs then reach a read's end with little behind them:
    // the list is the same whichever reads they are split across.
    const std::string input = long_runs() + " " + padded_words(40) + std::string(40, 'k');
    temp_file file(input);
    const run_result whole = run_program({file.path});
    ASSERT_EQ(whole.status, 0);
    for (unsigned long most : {1ul, 2ul, 7ul, 16ul, 31ul, 32ul, 33ul, 100ul}) {
        const std::string fault = numbered("QUILLORN_READ_AT_MOST", most);
        const struct {
            const char* how;
            run_result r;
        } runs[] = {
            {"a file operand", run_faulty("", {fault}, {file.path})},
            {"a file as standard input", run_faulty(input, {fault}, {}, false)},
            {"a pipe as standard input", run_faulty(input, {fault}, {}, true)},
        };
        for (const auto& [how, r] : runs) {
            SCOPED_TRACE(fault + ", " + how);
            EXPECT_EQ(r.out, whole.out);
            EXPECT_EQ(r.err, whole.err);
            EXPECT_EQ(r.status, 0);
        }
    }
}

TEST(ReadFault, ReadErrorFromTheSystemIsReported)
{
    // Linux opens this file but refuses to read its first page.
    run_result r = run_program({"/proc/self/mem"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Reading\r\ncan't read input\r\n");
    EXPECT_EQ(r.status, 1);
}

// --- Writing ---

// n distinct three-letter words: a list of n lines of five bytes.
std::string three_letter_words(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::string{static_cast<char>('a' + i / 676),
                            static_cast<char>('a' + i / 26 % 26),
                            static_cast<char>('a' + i % 26),
                            ' '};
    return text;
}

TEST(WriteFault, FailedFlushAtAnyBufferIsReported)
{
    struct list_case {
        const char* name;
        std::string input;
        const char* err;
    };
    const list_case cases[] = {
        // 1,000 words of 4 to 5 bytes and CR LF: about 6.5 KB, seven buffers of 1,024 bytes.
        {"seven buffers", padded_words(1000), "Reading, sorting 1000 words, writing\r\ncan't write output\r\n"},
        // 1,025 bytes: the last flush is a single byte, and its failure counts as much as any.
        {"a last flush of one byte",
         three_letter_words(205),
         "Reading, sorting 205 words, writing\r\ncan't write output\r\n"},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_result whole = run_faulty(c.input, "QUILLORN_FAIL_OUTPUT_FROM=0");
        ASSERT_EQ(whole.status, 0);
        const unsigned long flushes = (whole.out.size() + 1023) / 1024;
        ASSERT_GE(flushes, 2u);
        // A write that fails alone, as one to a full non-blocking pipe does,
        // ends the list as surely as a device that fails every write from it on:
        // a later write that would succeed must not leave a hole in the list.
        // A device that takes 1 or 7 bytes at a time gets each buffer in pieces,
        // and the pieces of one buffer are one write that fails or not as a whole.
        for (const char* fault : {"QUILLORN_FAIL_OUTPUT_FROM", "QUILLORN_FAIL_OUTPUT_ONLY"}) {
            for (const char* pieces :
                 {"QUILLORN_WRITE_AT_MOST=0", "QUILLORN_WRITE_AT_MOST=1", "QUILLORN_WRITE_AT_MOST=7"}) {
                for (unsigned long n = 1; n <= flushes; ++n) {
                    SCOPED_TRACE(std::string(fault) + " write " + std::to_string(n) + ", " + pieces);
                    run_result r = run_faulty(c.input, {numbered(fault, n), pieces});
                    expect_sound(r, whole, tally.write);
                    EXPECT_EQ(r.err, c.err);
                    EXPECT_EQ(r.status, 1);
                    // Every buffer before the failed one arrived whole, and nothing after it.
                    EXPECT_EQ(r.out, whole.out.substr(0, (n - 1) * 1024));
                }
            }
        }
        run_result after_last = run_faulty(c.input, numbered("QUILLORN_FAIL_OUTPUT_FROM", flushes + 1));
        expect_sound(after_last, whole, tally.write);
        EXPECT_EQ(after_last.out, whole.out);
        EXPECT_EQ(after_last.status, 0);
    }
}

TEST(WriteFault, ShortWritesAreResumedWhereTheyStopped)
{
    // A write to a terminal or a pipe that is stopped and continued takes only
    // part of its bytes; the rest must follow, in order, from where it stopped.
    const std::string input = padded_words(1000);
    const run_result whole = run_faulty(input, "QUILLORN_WRITE_AT_MOST=0");
    ASSERT_EQ(whole.status, 0);
    // Request 1,003 is standard output's buffer: refused, each line is written on its own.
    for (const char* buffer : {"QUILLORN_FAIL_HEAP_ONLY=0", "QUILLORN_FAIL_HEAP_ONLY=1003"}) {
        for (unsigned long most : {1ul, 2ul, 3ul, 7ul, 1023ul}) {
            SCOPED_TRACE(std::string(buffer) + ", at most " + std::to_string(most) + " bytes a write");
            run_result r = run_faulty(input, {buffer, numbered("QUILLORN_WRITE_AT_MOST", most)});
            EXPECT_EQ(r.out, whole.out);
            EXPECT_EQ(r.err, whole.err);
            EXPECT_EQ(r.status, 0);
        }
    }
}

TEST(WriteFault, FailedLineOfAnUnbufferedOutputIsReported)
{
    // With its buffer refused (request 1,003: after the two input-side buffers
    // and the 1,000 words), standard output writes each line on its own.
    const std::string input = padded_words(1000);
    const std::string no_buffer = "QUILLORN_FAIL_HEAP_ONLY=1003";
    run_result whole = run_faulty(input, {no_buffer});
    ASSERT_EQ(whole.status, 0);
    std::vector<std::size_t> line_ends;
    for (std::size_t at = whole.out.find("\r\n"); at != std::string::npos; at = whole.out.find("\r\n", at + 2))
        line_ends.push_back(at + 2);
    ASSERT_EQ(line_ends.size(), 1000u);
    for (unsigned long n : {1ul, 500ul, 1000ul}) {
        SCOPED_TRACE("line " + std::to_string(n));
        run_result r = run_faulty(input, {no_buffer, numbered("QUILLORN_FAIL_OUTPUT_FROM", n)});
        expect_sound(r, whole, tally.write);
        EXPECT_EQ(r.err, "Reading, sorting 1000 words, writing\r\ncan't write output\r\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, whole.out.substr(0, n == 1 ? 0 : line_ends[n - 2]));
    }
}

TEST(WriteFault, FullDeviceIsReported)
{
    run_options options;
    options.input = "a b c";
    options.out = output_to::full_device;
    run_result r = run_program({}, options);
    EXPECT_EQ(r.err, "Reading, sorting 3 words, writing\r\ncan't write output\r\n");
    EXPECT_EQ(r.status, 1);

    options.input = "";
    r = run_program({}, options);
    EXPECT_EQ(r.err, "Reading, done.\r\n") << "nothing to write, so nothing failed";
    EXPECT_EQ(r.status, 0);
}

TEST(WriteFault, QuietFullDeviceStillReportsIt)
{
    run_options options;
    options.input = "a b c";
    options.out = output_to::full_device;
    run_result r = run_program({"-q"}, options);
    EXPECT_EQ(r.err, "\r\ncan't write output\r\n");
    EXPECT_EQ(r.status, 1);
}

TEST(WriteFault, ClosedStandardOutputIsReported)
{
    if (windows_program())
        GTEST_SKIP() << "under wine a closed descriptor 1 becomes an output that takes every write";
    std::string too_many;
    for (int i = 0; i < 5000; ++i)
        too_many += "a ";
    struct closed_case {
        const char* name;
        std::string input;
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    const closed_case cases[] = {
        {"three words", "a b c", {}, 1, "Reading, sorting 3 words, writing\r\ncan't write output\r\n"},
        {"quietly", "a b c", {"-q"}, 1, "\r\ncan't write output\r\n"},
        {"no words, so nothing to write", "", {}, 0, "Reading, done.\r\n"},
        {"too many words first", too_many, {}, 1, "Reading\r\ntoo many words\r\n"},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_options options;
        options.input = c.input;
        run_result whole = run_program(c.args, options);
        options.out = output_to::closed;
        run_result r = run_program(c.args, options);
        expect_sound(r, whole, tally.closed_output);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(WriteFault, FullNonBlockingPipeIsReported)
{
    if (windows_program())
        GTEST_SKIP() << "a Windows pipe has no non-blocking mode to inherit";
    // 3,000 words of 25 letters: 81,000 bytes of list, more than a pipe holds.
    std::string input;
    for (int i = 0; i < 3000; ++i)
        input += std::string(22, 'w') + static_cast<char>('a' + i / 676) + static_cast<char>('a' + i / 26 % 26)
            + static_cast<char>('a' + i % 26) + ' ';
    run_options options;
    options.input = input;
    const run_result whole = run_program({}, options);
    ASSERT_EQ(whole.status, 0);
    // The writes fail with EAGAIN once the pipe is full, as no one reads it
    // while the program runs: the pipe holds the list's first bytes, whole
    // buffers of 1,024, and nothing after the write that failed.
    options.out = output_to::unread_pipe;
    const run_result r = run_program({}, options);
    ASSERT_LT(r.pipe_size, static_cast<long>(whole.out.size()));
    EXPECT_EQ(r.out, whole.out.substr(0, static_cast<std::size_t>(r.pipe_size)));
    EXPECT_EQ(r.err, "Reading, sorting 3000 words, writing\r\ncan't write output\r\n");
    EXPECT_EQ(r.status, 1);
}

TEST(WriteFault, ClosedStandardOutputWithAFileOperandIsReported)
{
    if (windows_program())
        GTEST_SKIP() << "under wine a closed descriptor 1 becomes an output that takes every write";
    // The file may be given descriptor 1; writing the list into it must still fail.
    temp_file file("a b c");
    run_options options;
    options.out = output_to::closed;
    run_result r = run_program({file.path}, options);
    expect_sound(r, run_program({file.path}), tally.closed_output);
    EXPECT_EQ(r.err, "Reading, sorting 3 words, writing\r\ncan't write output\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(file.path), "a b c");
}

} // namespace
