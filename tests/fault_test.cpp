// Failures made to happen: heap blocks refused, reads and writes failing, output closed.
#include "support/run_program.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <string>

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

run_result run_faulty(const std::string& input, const std::string& fault, std::vector<std::string> args = {})
{
    run_options options;
    options.input = input;
    options.program = QUILLORN_FAULTS_BIN;
    options.env = {fault};
    return run_program(args, options);
}

constexpr int WORDS = 40;

// The heap requests of a run in order: the standard error buffer at "Reading",
// the input buffer at the first read, one block per word, and the standard
// output buffer at the first line written.
constexpr unsigned long STDERR_BUFFER = 1;
constexpr unsigned long INPUT_BUFFER = 2;
constexpr unsigned long FIRST_WORD = 3;
constexpr unsigned long LAST_WORD = FIRST_WORD + WORDS - 1;
constexpr unsigned long STDOUT_BUFFER = LAST_WORD + 1;

TEST(HeapFault, EachRefusedBlockEndsAsItShould)
{
    const std::string input = padded_words(WORDS);
    run_result whole = run_faulty(input, "QUILLORN_FAIL_HEAP_ONLY=0");
    ASSERT_EQ(whole.status, 0);
    for (unsigned long n = STDERR_BUFFER; n <= STDOUT_BUFFER + 1; ++n) {
        SCOPED_TRACE("block " + std::to_string(n));
        run_result r = run_faulty(input, "QUILLORN_FAIL_HEAP_ONLY=" + std::to_string(n));
        if (n >= FIRST_WORD && n <= LAST_WORD) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "Reading\r\ncan't allocate memory\r\n");
            EXPECT_EQ(r.status, 1);
        } else {
            // A stream without its buffer works unbuffered, with the same bytes.
            EXPECT_EQ(r.out, whole.out);
            EXPECT_EQ(r.err, whole.err);
            EXPECT_EQ(r.status, 0);
        }
    }
}

TEST(HeapFault, ExhaustedHeapFromAnyWordOnEndsTheRun)
{
    const std::string input = padded_words(WORDS);
    for (unsigned long n = STDERR_BUFFER; n <= LAST_WORD; ++n) {
        SCOPED_TRACE("from block " + std::to_string(n));
        run_result r = run_faulty(input, "QUILLORN_FAIL_HEAP_FROM=" + std::to_string(n));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Reading\r\ncan't allocate memory\r\n");
        EXPECT_EQ(r.status, 1);
    }
}

TEST(HeapFault, QuietRunStillReportsIt)
{
    run_result r = run_faulty("word", "QUILLORN_FAIL_HEAP_FROM=1", {"-q"});
    EXPECT_EQ(r.err, "\r\ncan't allocate memory\r\n");
    EXPECT_EQ(r.status, 1);
}

TEST(ReadFault, FailedReadAnywhereIsNotEndOfInput)
{
    const std::string input = padded_words(1000);  // about 150 KB: three read buffers
    const unsigned long points[] = {0, 1, 100, 65535, 65536, 65537, 131072, input.size() - 1, input.size()};
    for (unsigned long n : points) {
        SCOPED_TRACE("after " + std::to_string(n) + " bytes");
        run_result r = run_faulty(input, "QUILLORN_FAIL_READ_AFTER=" + std::to_string(n));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Reading\r\ncan't read input\r\n");
        EXPECT_EQ(r.status, 1);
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

TEST(WriteFault, FailedFlushAtFirstMiddleOrLastIsReported)
{
    // 1,000 words of 4 to 5 bytes and CR LF: about 6.5 KB, seven buffers of 1,024 bytes.
    const std::string input = padded_words(1000);
    run_result whole = run_faulty(input, "QUILLORN_FAIL_OUTPUT_FROM=0");
    ASSERT_EQ(whole.status, 0);
    const unsigned long flushes = (whole.out.size() + 1023) / 1024;
    for (unsigned long n : {1ul, flushes / 2, flushes}) {
        SCOPED_TRACE("write " + std::to_string(n));
        run_result r = run_faulty(input, "QUILLORN_FAIL_OUTPUT_FROM=" + std::to_string(n));
        EXPECT_EQ(r.err, "Reading, sorting 1000 words, writing\r\ncan't write output\r\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_LT(r.out.size(), whole.out.size());
    }
    run_result after_last = run_faulty(input, "QUILLORN_FAIL_OUTPUT_FROM=" + std::to_string(flushes + 1));
    EXPECT_EQ(after_last.out, whole.out);
    EXPECT_EQ(after_last.status, 0);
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
    run_options options;
    options.input = "a b c";
    options.out = output_to::closed;
    run_result r = run_program({}, options);
    EXPECT_EQ(r.err, "Reading, sorting 3 words, writing\r\ncan't write output\r\n");
    EXPECT_EQ(r.status, 1);
}

TEST(WriteFault, ClosedStandardOutputWithAFileOperandIsReported)
{
    // The file may be given descriptor 1; writing the list into it must still fail.
    temp_file file("a b c");
    run_options options;
    options.out = output_to::closed;
    run_result r = run_program({file.path}, options);
    EXPECT_EQ(r.err, "Reading, sorting 3 words, writing\r\ncan't write output\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(file.path), "a b c");
}

} // namespace
