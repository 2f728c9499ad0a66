// Inputs of every length and kind of stream: long pipes, endless letters, a last word with no end, a FIFO.
#include "support/live_program.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The separators' length: 32 MiB here; the CI sets QUILLORN_STREAM_BYTES to 1 GiB.
unsigned long long stream_bytes()
{
    const char* text = std::getenv("QUILLORN_STREAM_BYTES");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 32ull << 20;
}

// 64 KiB of separators of every kind: all 204 byte values that are not letters, in turn.
std::string separator_block()
{
    std::string kinds;
    for (int c = 0; c < 256; ++c)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            kinds += static_cast<char>(c);
    std::string block;
    while (block.size() < 65536)
        block += kinds;
    block.resize(65536);
    return block;
}

TEST(StreamSize, LongRunOfSeparatorsThroughAPipeCompletesInFlatMemory)
{
    const unsigned long long total = stream_bytes();
    const std::string block = separator_block();
    live_program program;
    start_program(program, {}, true);
    ASSERT_TRUE(feed_all(program.input, "first ", 6));
    long early = -1;
    for (unsigned long long fed = 0; fed < total; fed += block.size()) {
        ASSERT_TRUE(feed_all(program.input, block.data(), block.size())) << "stopped reading at " << fed;
        // The program widens its pipe to 1 MiB, so a slow start can leave it
        // all unread. By 4 MiB fed it has read 3 MiB at least, its buffers are
        // in place, and from then on nothing should grow.
        if (early < 0 && fed >= (4u << 20))
            early = peak_memory_kib(program);
    }
    long late = peak_memory_kib(program);
    ASSERT_TRUE(feed_all(program.input, "last", 4));
    run_result r = finish_program(program);
    EXPECT_EQ(r.out, "first\r\nlast\r\n");
    EXPECT_EQ(r.err, "Reading, sorting 2 words, writing, done.\r\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_GT(early, 0);
    EXPECT_LE(late, early + 256) << "peak memory grew from " << early << " KiB to " << late << " KiB";
    std::printf(
        "%llu bytes of separators through a pipe: peak memory %ld KiB after 4 MiB, %ld KiB at the end\n",
        total,
        early,
        late);
}

TEST(StreamSize, EndlessLettersEndWithTooManyWordsAfterReadingOnlyWhatTheyNeed)
{
    live_program program;
    start_program(program, {}, true);
    const std::string letters(4096, 'a');
    // 5,000 words of 31 letters and the 4,999 dropped letters between them.
    const unsigned long long needed = 5000ull * 31 + 4999;
    // The program reads 64 KiB at a time, and the pipe holds some more besides:
    // as much as the program made room for, which is known once it has read.
    const unsigned long long read_ahead = 65536;
    const unsigned long long give_up_at = 64ull << 20;
    unsigned long long fed = 0;
    while (fed <= give_up_at && feed_all(program.input, letters.data(), letters.size()))
        fed += letters.size();
    const long pipe_size = fcntl(program.input, F_GETPIPE_SZ);
    ASSERT_GT(pipe_size, 0);
    const unsigned long long bound = (needed + read_ahead - 1) / read_ahead * read_ahead
        + static_cast<unsigned long long>(pipe_size) + letters.size();
    run_result r = finish_program(program);
    EXPECT_LE(fed, bound) << "the program went on reading";
    EXPECT_GE(fed, needed - letters.size());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Reading\r\ntoo many words\r\n");
    EXPECT_EQ(r.status, 1);
    std::printf("endless letters: %llu bytes taken before the run ended (%llu needed)\n", fed, needed);
}

TEST(StreamSize, LastWordWithoutAFinalSeparatorIsKept)
{
    struct last_word {
        const char* name;
        std::string input;
        std::string out;
    };
    const last_word cases[] = {
        {"plain", "beta alpha", "alpha\r\nbeta\r\n"},
        {"after a line end", "beta\r\nalpha", "alpha\r\nbeta\r\n"},
        {"31 letters", std::string(31, 'q'), std::string(31, 'q') + "\r\n"},
        {"32 letters, the last one dropped", std::string(31, 'q') + "Z", std::string(31, 'q') + "\r\n"},
        {"33 letters, the last one a word", std::string(31, 'q') + "Zx", std::string(31, 'q') + "\r\nx\r\n"},
        {"after bytes from 0x80 up",
         "\x80\xff"
         "alpha",
         "alpha\r\n"},
    };
    for (const last_word& c : cases) {
        for (bool through_pipe : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (through_pipe ? ", pipe" : ", file"));
            run_options options;
            options.input = c.input;
            options.input_through_pipe = through_pipe;
            run_result r = run_program({"-q"}, options);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

// The bytes of a piece, one piece each.
std::vector<std::string> bytes_of(const std::string& text)
{
    std::vector<std::string> pieces;
    for (char c : text)
        pieces.emplace_back(1, c);
    return pieces;
}

TEST(StreamSize, WordsWrittenInPiecesAreWhole)
{
    // Each piece is read before the next is written, so that the program's
    // reads hand over exactly these pieces, and it waits for the next with
    // the letters of a word gathered and the rest of it still to come.
    struct pieces_case {
        const char* name;
        std::vector<std::string> pieces;
        std::string out;
        std::string err;
    };
    const pieces_case cases[] = {
        {"ten letters, then thirty and a line end",
         {"aaaaaaaaaa", std::string(30, 'b') + "\n"},
         "aaaaaaaaaa" + std::string(21, 'b') + "\r\n" + std::string(8, 'b') + "\r\n",
         "Reading, sorting 2 words, writing, done.\r\n"},
        {"64 letters as 20 and 44, at the end of input",
         {std::string(20, 'x'), std::string(44, 'y')},
         std::string(20, 'x') + std::string(11, 'y') + "\r\n" + std::string(31, 'y') + "\r\n",
         "Reading, sorting 2 words, writing, done.\r\n"},
        {"33 letters as 31 and 2",
         {std::string(31, 'q'), "Zx"},
         std::string(31, 'q') + "\r\nx\r\n",
         "Reading, sorting 2 words, writing, done.\r\n"},
        {"words cut in three places",
         {"Lorem ips", "um dolor sit am", "et"},
         "amet\r\ndolor\r\nipsum\r\nLorem\r\nsit\r\n",
         "Reading, sorting 5 words, writing, done.\r\n"},
        {"a byte at a time",
         bytes_of("Zebra apple, Mango"),
         "apple\r\nMango\r\nZebra\r\n",
         "Reading, sorting 3 words, writing, done.\r\n"},
    };
    for (const pieces_case& c : cases) {
        SCOPED_TRACE(c.name);
        live_program program;
        start_program(program, {}, true);
        for (const std::string& piece : c.pieces)
            EXPECT_TRUE(feed_piece(program, piece)) << "the program ended before it read " << piece;
        run_result r = finish_program(program);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 0);
    }
}

// A FIFO in a scratch directory of its own, removed with the object.
struct scratch_fifo {
    temp_dir dir;
    std::string path = dir.path + "/words";
    scratch_fifo()
    {
        if (mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        dir.files.push_back(path);
    }
};

// Runs the program on a FIFO named after the options, writing the pieces into it one by one.
run_result run_on_fifo(std::vector<std::string> options, const std::vector<std::string>& pieces)
{
    scratch_fifo fifo;
    live_program program;
    options.push_back(fifo.path);
    start_program(program, options, false);
    int fd = open_fifo_for(program, fifo.path);
    EXPECT_GE(fd, 0) << "the program never opened the FIFO";
    for (const std::string& piece : pieces)
        EXPECT_TRUE(fd >= 0 && feed_all(fd, piece.data(), piece.size()));
    if (fd >= 0)
        close(fd);
    else
        kill(program.pid, SIGKILL); // it may still wait in its open
    return finish_program(program);
}

TEST(StreamSize, FifoOperandIsReadToItsEnd)
{
    if (windows_program())
        GTEST_SKIP() << "a FIFO is POSIX; wine opens one without waiting for a writer and reads it as empty";
    // In pieces, so that some reads see part of a word.
    run_result r = run_on_fifo({}, {"the cat saw the d", "og; the dog saw nothing.\n"});
    EXPECT_EQ(r.out, "cat\r\ndog\r\nnothing\r\nsaw\r\nthe\r\n");
    EXPECT_EQ(r.err, "Reading, sorting 9 words, writing, done.\r\n");
    EXPECT_EQ(r.status, 0);
}

TEST(StreamSize, EmptyFifoOperandGivesNoWords)
{
    if (windows_program())
        GTEST_SKIP() << "a FIFO is POSIX; wine opens one without waiting for a writer and reads it as empty";
    run_result r = run_on_fifo({"-q"}, {});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(StreamSize, StandardInputThatCantBeReadIsAFailedRead)
{
    if (windows_program())
        GTEST_SKIP() << "a directory or a closed descriptor as standard input is POSIX";
    struct unreadable {
        const char* name;
        const char* path; // null: descriptor 0 closed
    };
    const unreadable cases[] = {
        {"a directory", "/"},
        {"closed", nullptr},
    };
    for (const unreadable& c : cases) {
        SCOPED_TRACE(c.name);
        live_program program;
        start_program(program, {}, false, c.path);
        run_result r = finish_program(program);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Reading\r\ncan't read input\r\n");
        EXPECT_EQ(r.status, 1);
    }
}

TEST(StreamSize, FileOperandIsReadWithStandardInputClosed)
{
    if (windows_program())
        GTEST_SKIP() << "a closed descriptor as standard input is POSIX";
    // The file is opened on descriptor 0, the lowest one free; that is a file
    // like any other, and its name must not be refused for it.
    temp_file file("beta alpha\r\nBeta");
    struct closed_case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const closed_case cases[] = {
        {"a file", {file.path}, "alpha\r\nBeta\r\n", "Reading, sorting 3 words, writing, done.\r\n", 0},
        {"a file, quietly", {"-q", file.path}, "alpha\r\nBeta\r\n", "", 0},
        {"a directory, opened and refused", {"/"}, "", "/: can't open file\r\n", 1},
        {"no such file", {"/nonexistent/words"}, "", "/nonexistent/words: can't open file\r\n", 1},
    };
    for (const closed_case& c : cases) {
        SCOPED_TRACE(c.name);
        live_program program;
        start_program(program, c.args, false, nullptr);
        run_result r = finish_program(program);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

} // namespace
