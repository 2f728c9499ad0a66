// Failures made to happen: memory blocks refused, reads and writes failing, output closed.
#include "support/run_program.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    unsigned long memory_block = 0;
    unsigned long memory_from = 0;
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
            = tally.memory_block + tally.memory_from + tally.read + tally.write + tally.closed_output;
        if (tried == 0)
            return;
        std::printf(
            "faults tried: %lu memory blocks refused one at a time, %lu runs out of memory from a block on, "
            "%lu reads failed, %lu writes failed, %lu runs with standard output closed; "
            "%lu ended with status 0 and a partial list\n",
            tally.memory_block,
            tally.memory_from,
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

// --- Memory ---

// One run to sweep: its input, its arguments, and how it reads.
struct memory_case {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    bool through_pipe;
};

std::ostream& operator<<(std::ostream& out, const memory_case& c)
{
    return out << c.name;
}

// The harness's count of a run's memory requests, which it writes last on
// standard error when asked; the run's own standard error is what comes before.
unsigned long requests_counted(run_result& r)
{
    const std::string::size_type at = r.err.rfind('[');
    const std::string tail = at == std::string::npos ? "" : r.err.substr(at);
    EXPECT_TRUE(ends_with(tail, " memory requests]")) << r.err;
    if (at == std::string::npos)
        return 0;
    r.err.erase(at);
    return std::stoul(tail.substr(1));
}

class MemorySweep : public testing::TestWithParam<memory_case> {
protected:
    run_result whole;
    unsigned long requests = 0;

    void SetUp() override
    {
        const memory_case& c = GetParam();
        whole = run_faulty(c.input, {"QUILLORN_COUNT_MEMORY=1"}, c.args, c.through_pipe);
        requests = requests_counted(whole);
        const run_result plain = run_faulty(c.input, std::vector<std::string>{}, c.args, c.through_pipe);
        ASSERT_EQ(whole.out, plain.out);
        ASSERT_EQ(whole.err, plain.err);
        ASSERT_EQ(whole.status, plain.status);
    }

    bool quiet() const
    {
        const std::vector<std::string>& args = GetParam().args;
        return std::find(args.begin(), args.end(), "-q") != args.end();
    }

    // Runs the case with the variable set to each request the run makes, and
    // one past them: a refused request ends the run before any output, and a
    // run that never makes the one refused is the whole run.
    void sweep(const char* variable, unsigned long& kind)
    {
        const memory_case& c = GetParam();
        for (unsigned long n = 1; n <= requests + 1; ++n) {
            SCOPED_TRACE(numbered(variable, n));
            run_result r = run_faulty(c.input, {numbered(variable, n)}, c.args, c.through_pipe);
            expect_sound(r, whole, kind);
            if (n <= requests) {
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err,
                          quiet() ? "\r\ncan't allocate memory\r\n" : "Reading\r\ncan't allocate memory\r\n");
                EXPECT_EQ(r.status, 1);
            } else {
                EXPECT_EQ(r.out, whole.out);
                EXPECT_EQ(r.err, whole.err);
                EXPECT_EQ(r.status, whole.status);
            }
        }
    }
};

TEST_P(MemorySweep, EachRefusedBlockEndsTheRun)
{
    sweep("QUILLORN_FAIL_MEMORY_ONLY", tally.memory_block);
}

TEST_P(MemorySweep, MemoryExhaustedFromAnyBlockOnEndsTheRun)
{
    sweep("QUILLORN_FAIL_MEMORY_FROM", tally.memory_from);
}

std::string long_runs()
{
    return std::string(33, 'x') + " " + std::string(64, 'Y') + " " + std::string(65, 'z');
}

// n distinct words of 31 letters: about four to a kilobyte of memory.
std::string long_words(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        std::string word(31, 'q');
        for (int v = i, at = 30; v > 0; v /= 26, --at)
            word[static_cast<std::size_t>(at)] = static_cast<char>('a' + v % 26);
        text += word + "\n";
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MemorySweep,
    testing::Values(memory_case{"FortyWordsOverSeveralReads", padded_words(40), {}, false},
                    memory_case{"FortyWordsThroughAPipe", padded_words(40), {}, true},
                    memory_case{"FortyWordsQuietly", padded_words(40), {"-q"}, false},
                    memory_case{"SampleTextAsAnOperand", "", {QUILLORN_SAMPLE}, false},
                    memory_case{"OneWord", "word", {}, false},
                    memory_case{"CaseFormsAndRepeats", "the The THE tHe the apple Apple pear", {}, false},
                    memory_case{"LongRunsCut", long_runs(), {}, false},
                    memory_case{"ManyDistinctLongWords", long_words(4999), {}, false},
                    memory_case{"ManyDistinctLongWordsQuietlyThroughAPipe", long_words(4999), {"-q"}, true},
                    // The 5,000th word is stored before it is counted: a block
                    // refused for it, or for any before, is still a failed allocation.
                    memory_case{"FiveThousandDistinctWords", long_words(5000), {}, false},
                    memory_case{"NoWords", "123 ,.; \r\n", {}, false},
                    memory_case{"EmptyInput", "", {}, false}),
    [](const testing::TestParamInfo<memory_case>& run) { return std::string(run.param.name); });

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

TEST(WriteFault, FailedWriteAtAnyPointIsReported)
{
    struct list_case {
        const char* name;
        std::string input;
        const char* err;
    };
    const list_case cases[] = {
        // 1,000 words of 4 to 5 bytes and CR LF: about 6.5 KB.
        {"1,000 words", padded_words(1000), "Reading, sorting 1000 words, writing\r\ncan't write output\r\n"},
        // 4,999 words of 31 letters and CR LF: 165 KB.
        {"4,999 long words",
         long_words(4999),
         "Reading, sorting 4999 words, writing\r\ncan't write output\r\n"},
        {"one word", "word", "Reading, sorting 1 words, writing\r\ncan't write output\r\n"},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.name);
        run_result whole = run_faulty(c.input, "QUILLORN_FAIL_OUTPUT_FROM=0");
        ASSERT_EQ(whole.status, 0);
        // Write n of standard output fails, for n from 1 until a run makes
        // fewer writes than n. Each failure leaves a part of the list, more of
        // it the later the failure, and the same part whether only that write
        // fails, as one to a full non-blocking pipe does, or every write from
        // it on: a later write that would succeed must not leave a hole. A
        // device that takes 1 or 7 bytes at a time gets each write in pieces,
        // which are one write that fails or not as a whole.
        std::size_t kept_before = 0;
        unsigned long n = 1;
        for (;; ++n) {
            SCOPED_TRACE("write " + std::to_string(n));
            const run_result from = run_faulty(c.input, numbered("QUILLORN_FAIL_OUTPUT_FROM", n));
            expect_sound(from, whole, tally.write);
            if (from.status == 0) {
                EXPECT_EQ(from.out, whole.out);
                EXPECT_EQ(from.err, whole.err);
                break;
            }
            EXPECT_EQ(from.err, c.err);
            EXPECT_EQ(from.status, 1);
            EXPECT_EQ(from.out, whole.out.substr(0, from.out.size())) << "the part written is the list's start";
            EXPECT_TRUE(n == 1 ? from.out.empty() : from.out.size() > kept_before) << "each write brings bytes";
            kept_before = from.out.size();
            for (const char* fault : {"QUILLORN_FAIL_OUTPUT_FROM", "QUILLORN_FAIL_OUTPUT_ONLY"}) {
                for (const char* pieces : {"QUILLORN_WRITE_AT_MOST=1", "QUILLORN_WRITE_AT_MOST=7"}) {
                    SCOPED_TRACE(std::string(fault) + ", " + pieces);
                    run_result r = run_faulty(c.input, {numbered(fault, n), pieces});
                    expect_sound(r, whole, tally.write);
                    EXPECT_EQ(r.err, c.err);
                    EXPECT_EQ(r.status, 1);
                    EXPECT_EQ(r.out, from.out);
                }
                run_result only = run_faulty(c.input, numbered("QUILLORN_FAIL_OUTPUT_ONLY", n));
                EXPECT_EQ(only.out, from.out);
                EXPECT_EQ(only.status, 1);
            }
            ASSERT_LT(n, whole.out.size() + 2) << "a run can't make more writes than it has bytes";
        }
        EXPECT_GE(n, 2u);
    }
}

TEST(WriteFault, ShortWritesAreResumedWhereTheyStopped)
{
    // A write to a terminal or a pipe that is stopped and continued takes only
    // part of its bytes; the rest must follow, in order, from where it stopped.
    const std::string input = padded_words(1000);
    const run_result whole = run_faulty(input, "QUILLORN_WRITE_AT_MOST=0");
    ASSERT_EQ(whole.status, 0);
    for (unsigned long most : {1ul, 2ul, 3ul, 7ul, 1023ul}) {
        SCOPED_TRACE("at most " + std::to_string(most) + " bytes a write");
        run_result r = run_faulty(input, numbered("QUILLORN_WRITE_AT_MOST", most));
        EXPECT_EQ(r.out, whole.out);
        EXPECT_EQ(r.err, whole.err);
        EXPECT_EQ(r.status, 0);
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
    // writes, and nothing after the write that failed.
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

// --- Quietly ---

TEST(QuietRun, StillReportsEachFailureOnALineOfItsOwn)
{
    std::string five_thousand;
    for (int i = 0; i < 5000; ++i)
        five_thousand += "same ";
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> faults; // for the fault harness; none runs the program itself
        output_to out;
        const char* err;
    } cases[] = {
        {"memory refused",
         "word",
         {"QUILLORN_FAIL_MEMORY_FROM=1"},
         output_to::file,
         "\r\ncan't allocate memory\r\n"},
        {"a failed read", "word", {"QUILLORN_FAIL_READ_AFTER=2"}, output_to::file, "\r\ncan't read input\r\n"},
        {"a full device", "a b c", {}, output_to::full_device, "\r\ncan't write output\r\n"},
        {"too many words", five_thousand, {}, output_to::file, "\r\ntoo many words\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_options options;
        options.input = c.input;
        options.out = c.out;
        options.env = c.faults;
        if (!c.faults.empty())
            options.program = QUILLORN_FAULTS_BIN;
        const run_result r = run_program({"-q"}, options);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
