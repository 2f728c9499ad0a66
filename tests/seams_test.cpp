// The test harness itself: the fault seams make their faults happen and no other, and the streams start again
// as at a process's start, so that a harness can run the program again and again in one process.
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "support/capture_output.h"
#include "support/faults.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string every_byte_value(std::size_t length)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    return bytes;
}

// The bytes that the first read of a file hands over when asked for 4,096; 0 when it fails.
std::size_t first_read(const std::string& path)
{
    if (!open_input(path.c_str()))
        return 0;
    unsigned char buffer[4096];
    const std::size_t n = read_input(buffer, sizeof buffer);
    close_stream(input_stream);
    return n;
}

TEST(Seams, MemoryIsRefusedFromFirstToLastAndEveryRequestCounted)
{
    const struct {
        unsigned long first;
        unsigned long last;
        const char* granted; // of six requests, g granted and r refused
    } cases[] = {
        {0, 0, "gggggg"},
        {1, 1, "rggggg"},
        {3, 3, "ggrggg"},
        {2, 4, "grrrgg"},
        {5, static_cast<unsigned long>(-1), "ggggrr"},
        {7, 7, "gggggg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
        fail_memory(c.first, c.last);
        std::string granted;
        for (int k = 0; k < 6; ++k)
            granted += memory_block(64) != nullptr ? 'g' : 'r';
        EXPECT_EQ(granted, c.granted);
        EXPECT_EQ(memory_requests(), 6u);
        fail_memory(c.first, c.last);
        EXPECT_EQ(memory_requests(), 0u) << "the count starts anew";
        release_memory();
    }
    disarm_faults();
}

TEST(Seams, ReleasedMemoryIsGrantedAgain)
{
    // A harness that runs the program again and again gives back each run's
    // blocks: far more of them in all than one run could hold.
    for (int run = 0; run < 200; ++run) {
        for (int k = 0; k < 20; ++k) {
            auto* block = static_cast<unsigned char*>(memory_block(8192));
            ASSERT_NE(block, nullptr) << "run " << run << ", block " << k;
            block[0] = block[8191] = 1;
        }
        release_memory();
    }
}

TEST(Seams, ShortenedReadsDeliverNoMoreThanAllowed)
{
    // The tests of words split across reads stand on this seam: each read hands
    // over at most so many bytes, and together they hand over every byte.
    const std::string bytes = every_byte_value(100);
    temp_file file(bytes);
    for (std::size_t most : {1u, 7u, 64u}) {
        SCOPED_TRACE("at most " + std::to_string(most) + " bytes a read");
        shorten_reads(most);
        ASSERT_TRUE(open_input(file.path.c_str()));
        std::string got;
        std::size_t largest = 0;
        unsigned char buffer[256];
        for (std::size_t n; (n = read_input(buffer, sizeof buffer)) != 0;) {
            largest = std::max(largest, n);
            got.append(reinterpret_cast<const char*>(buffer), n);
        }
        shorten_reads(0);
        close_stream(input_stream);
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(largest, most);
    }
}

TEST(Seams, DisarmedFaultsFailAndShortenNothing)
{
    // A harness that runs the program again and again disarms every fault
    // between two runs: none may reach into the next.
    const std::string bytes = every_byte_value(100);
    temp_file file(bytes);
    fail_memory(1, static_cast<unsigned long>(-1));
    fail_read_after(0);
    shorten_reads(1);
    fail_output_from(1);
    shorten_writes(1);
    disarm_faults();

    EXPECT_NE(memory_block(1), nullptr);
    release_memory();
    EXPECT_EQ(first_read(file.path), bytes.size()) << "one read takes the whole file";
    // A read fault armed after them starts from nothing either.
    fail_read_after(50);
    EXPECT_EQ(first_read(file.path), 50u) << "the reads are not shortened";
    disarm_faults();
    shorten_reads(64);
    EXPECT_EQ(first_read(file.path), 64u) << "no bytes are counted against the reads";
    disarm_faults();
    restart_streams();
    bool flushed = false;
    const std::string out = capture_standard_output([&] {
        put_string(std_out, "words");
        flushed = flush_stream(std_out);
    });
    EXPECT_TRUE(flushed);
    EXPECT_EQ(out, "words");
}

TEST(Seams, RestartedStandardStreamsWorkAsAtTheStart)
{
    // A harness runs the program again once its exit has closed every stream:
    // the standard streams open anew, each choosing its buffering afresh.
    const std::string input(2000, 'w');
    temp_file in_file(input);
    temp_file err_file("");
    int saved[3];
    for (int k = 0; k < 3; ++k)
        saved[k] = dup(k);
    // The first run ends as the program does, its exit caught as a harness catches it.
    static std::jmp_buf ended;
    static int status = -1;
    catch_exit([](int s) {
        status = s;
        std::longjmp(ended, 1);
    });
    const std::string first = capture_standard_output([] {
        put_string(std_out, "first");
        if (setjmp(ended) == 0)
            exit_process(3);
    });
    catch_exit(nullptr);
    for (int k = 0; k < 3; ++k)
        dup2(saved[k], k);
    const int in_fd = open(in_file.path.c_str(), O_RDONLY);
    const int err_fd = open(err_file.path.c_str(), O_WRONLY);
    dup2(in_fd, 0);
    dup2(err_fd, 2);
    close(in_fd);
    close(err_fd);
    restart_streams();
    unsigned char buffer[4096];
    const std::size_t held = read_input(buffer, sizeof buffer);
    bool out_flushed = false;
    const std::string second = capture_standard_output([&] {
        put_string(std_out, "second");
        out_flushed = flush_stream(std_out);
    });
    put_string(std_err, "error");
    // The second run ends as the first: its exit flushes and closes each stream again.
    const int first_status = status;
    catch_exit([](int s) {
        status = s;
        std::longjmp(ended, 1);
    });
    if (setjmp(ended) == 0)
        exit_process(4);
    catch_exit(nullptr);
    const bool input_closed = fcntl(0, F_GETFD) == -1;
    for (int k = 0; k < 3; ++k) {
        dup2(saved[k], k);
        close(saved[k]);
    }
    restart_streams();

    EXPECT_EQ(first_status, 3);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(first, "first");
    EXPECT_EQ(held, input.size()) << "standard input is read again";
    EXPECT_TRUE(out_flushed);
    EXPECT_EQ(second, "second");
    EXPECT_TRUE(input_closed) << "the second exit closes the input again";
    EXPECT_EQ(read_file(err_file.path), "error") << "the second exit flushes standard error again";
}

TEST(Seams, OutputFaultCountsTheWritesFromItsArming)
{
    // A harness that arms the fault again for each run counts each run's writes alone.
    bool kept = false;
    bool failed = false;
    bool kept_after_one = false;
    restart_streams();
    const std::string out = capture_standard_output([&] {
        fail_output_from(3);
        put_string(std_out, "a");
        flush_stream(std_out);
        put_string(std_out, "b");
        flush_stream(std_out);
        fail_output_from(2);
        put_string(std_out, "c");
        kept = flush_stream(std_out);
        put_string(std_out, "d");
        failed = !flush_stream(std_out);
        // A write that fails alone leaves the next one whole, once the stream is started again.
        fail_output_only(1);
        restart_streams();
        put_string(std_out, "e");
        flush_stream(std_out);
        restart_streams();
        put_string(std_out, "f");
        kept_after_one = flush_stream(std_out);
    });
    fail_output_from(0);
    restart_streams();
    EXPECT_TRUE(kept);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(kept_after_one);
    EXPECT_EQ(out, "abcf");
}

TEST(Seams, ShortWritesAreOneWriteOfTheirBytes)
{
    // A write cut short and its rest are one write to the output fault: the
    // second write of standard output fails, whatever pieces the first took.
    for (std::size_t most : {1u, 3u, 1000u}) {
        SCOPED_TRACE("at most " + std::to_string(most) + " bytes a write");
        restart_streams();
        const std::string first(100, 'x');
        bool failed = false;
        const std::string out = capture_standard_output([&] {
            shorten_writes(most);
            fail_output_only(2);
            put_string(std_out, first.c_str());
            flush_stream(std_out);
            put_string(std_out, "y");
            flush_stream(std_out);
            put_string(std_out, "z");
            failed = !flush_stream(std_out);
        });
        disarm_faults();
        restart_streams();
        EXPECT_EQ(out, first);
        EXPECT_TRUE(failed);
    }
}

} // namespace
