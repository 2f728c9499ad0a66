// Streams: bytes read untranslated with a sticky end, every LF written as CR LF.
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "support/capture_output.h"
#include "support/faults.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Every byte the stream hands out, until it reports the end; a refill that
// reports none must say so.
std::string read_all(stream* in)
{
    std::string bytes;
    for (bool refilled = false;; refilled = true) {
        std::size_t held;
        const unsigned char* read = pending_bytes(in, &held);
        EXPECT_TRUE(held > 0 || !refilled)
            << "a refill reported bytes and brought none, after " << bytes.size();
        bytes.append(reinterpret_cast<const char*>(read), held);
        skip_bytes(in, held);
        if (!fill_buffer(in))
            return bytes;
    }
}

std::string every_byte_value(std::size_t length)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    return bytes;
}

TEST(Stream, ReadsEveryByteUntranslatedThenStaysAtTheEnd)
{
    // Longer than one input buffer, and holding CR, LF, NUL and 0x1A throughout.
    const std::string bytes = every_byte_value(200000);
    temp_file file(bytes);
    stream* in = open_read(file.path.c_str());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(read_all(in), bytes);
    EXPECT_FALSE(fill_buffer(in));
    EXPECT_EQ(read_all(in), "");
    EXPECT_FALSE(stream_failed(in));
    close_stream(in);
}

TEST(Stream, ReadsUnbufferedWhenTheHeapHasNoBuffer)
{
    const std::string bytes = every_byte_value(1000);
    temp_file file(bytes);
    fail_heap(1, ULONG_MAX);
    stream* in = open_read(file.path.c_str());
    ASSERT_NE(in, nullptr);
    std::string got = read_all(in);
    fail_heap(0, 0);
    EXPECT_EQ(got, bytes);
    close_stream(in);
}

TEST(Stream, FailedReadIsEndOfInputThatRemembersTheFailure)
{
    temp_file file("abc");
    fail_read_after(2);
    stream* in = open_read(file.path.c_str());
    ASSERT_NE(in, nullptr);
    std::string got = read_all(in);
    fail_read_after(ULONG_MAX);
    EXPECT_EQ(got, "ab");
    EXPECT_FALSE(fill_buffer(in));
    EXPECT_TRUE(stream_failed(in));
    close_stream(in);
}

TEST(Stream, ShortenedReadsDeliverNoMoreThanAllowed)
{
    // The tests of words split across reads stand on this seam: each read hands
    // over at most so many bytes, and together they hand over every byte.
    const std::string bytes = every_byte_value(100);
    temp_file file(bytes);
    for (std::size_t most : {1u, 7u, 64u}) {
        SCOPED_TRACE("at most " + std::to_string(most) + " bytes a read");
        shorten_reads(most);
        stream* in = open_read(file.path.c_str());
        ASSERT_NE(in, nullptr);
        std::string got;
        std::size_t largest = 0;
        while (fill_buffer(in)) {
            std::size_t held;
            const unsigned char* read = pending_bytes(in, &held);
            largest = std::max(largest, held);
            got.append(reinterpret_cast<const char*>(read), held);
            skip_bytes(in, held);
        }
        shorten_reads(0);
        close_stream(in);
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(largest, most);
    }
}

// The bytes that the first read of a file hands over; 0 when it fails.
std::size_t first_read(const std::string& path)
{
    stream* in = open_read(path.c_str());
    if (in == nullptr)
        return 0;
    std::size_t held = 0;
    if (fill_buffer(in))
        pending_bytes(in, &held);
    close_stream(in);
    return held;
}

TEST(Stream, DisarmedFaultsFailAndShortenNothing)
{
    // A harness that runs the program again and again disarms every fault
    // between two runs: none may reach into the next.
    const std::string bytes = every_byte_value(100);
    temp_file file(bytes);
    fail_heap(1, ULONG_MAX);
    limit_heap(1);
    fail_read_after(0);
    shorten_reads(1);
    fail_output_from(1);
    disarm_faults();

    ASSERT_NE(heap_alloc(1), nullptr);
    EXPECT_NE(heap_room(), nullptr);
    EXPECT_EQ(first_read(file.path), bytes.size()) << "one read takes the whole file";
    // A read fault armed after them starts from nothing either.
    fail_read_after(50);
    EXPECT_EQ(first_read(file.path), 50u) << "the reads are not shortened";
    disarm_faults();
    shorten_reads(64);
    EXPECT_EQ(first_read(file.path), 64u) << "no bytes are counted against the reads";
    disarm_faults();
    bool flushed = false;
    const std::string out = capture_standard_output([&] {
        put_string(std_out, "words");
        flushed = flush_stream(std_out);
    });
    EXPECT_TRUE(flushed);
    EXPECT_EQ(out, "words");
}

TEST(Stream, RestartedStandardStreamsWorkAsAtTheStart)
{
    // A harness runs the program again once its exit has closed every stream:
    // the standard streams open anew, each choosing its buffer afresh.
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
    const bool filled = fill_buffer(std_in);
    std::size_t held = 0;
    pending_bytes(std_in, &held);
    bool out_flushed = false;
    const std::string second = capture_standard_output([&] {
        put_string(std_out, "second");
        out_flushed = flush_stream(std_out);
    });
    put_string(std_err, "error");
    const bool err_flushed = flush_stream(std_err);
    for (int k = 0; k < 3; ++k) {
        dup2(saved[k], k);
        close(saved[k]);
    }
    restart_streams();

    EXPECT_EQ(status, 3);
    EXPECT_EQ(first, "first");
    EXPECT_TRUE(filled);
    EXPECT_EQ(held, input.size()) << "standard input reads into an input buffer again";
    EXPECT_TRUE(out_flushed);
    EXPECT_EQ(second, "second");
    EXPECT_TRUE(err_flushed);
    EXPECT_EQ(read_file(err_file.path), "error");
}

TEST(Stream, OutputFaultCountsTheWritesFromItsArming)
{
    // A harness that arms the fault again for each run counts each run's writes alone.
    bool kept = false;
    bool failed = false;
    bool kept_after_one = false;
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

TEST(Stream, MissingFileOrDirectoryGivesNoStream)
{
    EXPECT_EQ(open_read("/nonexistent/quillorn"), nullptr);
    EXPECT_EQ(open_read("/"), nullptr);
}

TEST(Stream, FileOnAStandardDescriptorIsClosedOnceByItsOwnStream)
{
    // Started with a standard descriptor closed, the process opens its file
    // there. Once the file's stream has closed it, the descriptor may be
    // another file's; the exit, which closes every stream, must leave that one
    // open, and the standard stream that had no descriptor fails as on a
    // closed one.
    temp_file file("words");
    temp_file other("");
    for (int fd : {0, 1, 2}) {
        SCOPED_TRACE("descriptor " + std::to_string(fd));
        // The test's own standard descriptors are put back before anything is checked.
        int saved[3];
        for (int k = 0; k < 3; ++k)
            saved[k] = dup(k);
        close(fd);
        restart_streams();
        stream* in = open_read(file.path.c_str());
        const int handle = in != nullptr ? in->handle : -1;
        std::string got;
        if (in != nullptr) {
            got = read_all(in);
            close_stream(in);
        }
        stream* const standard[] = {std_in, std_out, std_err};
        const int reused = open(other.path.c_str(), O_RDONLY);
        close_all_streams();
        const bool reused_open = fcntl(reused, F_GETFD) != -1;
        close(reused);
        for (int k = 0; k < 3; ++k) {
            dup2(saved[k], k);
            close(saved[k]);
        }
        const bool standard_failed = stream_failed(standard[fd]);
        restart_streams();

        EXPECT_EQ(handle, fd);
        EXPECT_EQ(got, "words");
        EXPECT_EQ(reused, fd);
        EXPECT_TRUE(reused_open) << "the exit closed a descriptor its stream did not own";
        EXPECT_TRUE(standard_failed);
    }
}

TEST(Stream, EveryLineFeedIsWrittenAsCrLf)
{
    std::string out = capture_standard_output([] {
        put_string(std_out, "one\ntwo");
        put_string(std_out, "\n\n");
        put_string(std_out, "three\n");
        put_string(std_out, "");
        put_string(std_out, "\n");
        put_string(std_out, "cr\r\n");
    });
    EXPECT_EQ(out, "one\r\ntwo\r\n\r\nthree\r\n\r\ncr\r\r\n");
}

TEST(Stream, LongOutputCrossesBufferBoundariesIntact)
{
    std::string line(1023, 'x');
    std::string expected;
    std::string out = capture_standard_output([&] {
        for (int i = 0; i < 5; ++i)
            put_string(std_out, (line + "\n").c_str());
    });
    for (int i = 0; i < 5; ++i)
        expected += line + "\r\n";
    EXPECT_EQ(out, expected);
}

TEST(Stream, ShortWritesAreResumedWhereTheyStopped)
{
    // Each write takes at most a few bytes: the rest of every buffer follows in order.
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += "line " + std::to_string(i) + "\r\n";
    for (std::size_t most : {1u, 2u, 5u, 1000u}) {
        SCOPED_TRACE("at most " + std::to_string(most) + " bytes a write");
        shorten_writes(most);
        std::string out = capture_standard_output([] {
            for (int i = 0; i < 300; ++i)
                put_string(std_out, ("line " + std::to_string(i) + "\n").c_str());
        });
        shorten_writes(0);
        EXPECT_EQ(out, expected);
    }
}

// A copy of text in a heap block, as a word is stored.
const char* on_heap(const std::string& text)
{
    char* block = static_cast<char*>(heap_alloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

TEST(Stream, ShortLinesMeetTheBufferEndAtEveryPlace)
{
    // Lines of each length up to past a word's, enough of them to fill the
    // buffer many times over: the end of the buffer falls inside the text, on
    // the CR, between CR and LF, and just after.
    const struct {
        const char* name;
        void (*put)(stream*, const std::string&);
    } writers[] = {
        {"put_string of a line",
         [](stream* s, const std::string& line) { put_string(s, on_heap(line + "\n")); }},
        {"put_string of a text and of its line end",
         [](stream* s, const std::string& line) {
             put_string(s, on_heap(line));
             put_string(s, "\n");
         }},
        {"put_bytes of a line and its line end",
         [](stream* s, const std::string& line) {
             const std::string bytes = line + "\r\n";
             put_bytes(s, reinterpret_cast<const unsigned char*>(on_heap(bytes)), bytes.size());
         }},
    };
    for (const auto& writer : writers) {
        for (std::size_t length = 0; length <= 40; ++length) {
            std::string expected;
            std::string out = capture_standard_output([&] {
                for (int i = 0; i < 200; ++i) {
                    std::string line(length, static_cast<char>('a' + i % 26));
                    writer.put(std_out, line);
                    expected += line + "\r\n";
                }
            });
            EXPECT_EQ(out, expected) << writer.name << ", lines of " << length;
        }
    }
}

TEST(Stream, BytesAreWrittenAsTheyAre)
{
    const unsigned char bytes[] = {'a', '\n', 0, '\r', 0xFF};
    EXPECT_EQ(capture_standard_output([&] { put_bytes(std_out, bytes, sizeof bytes); }),
              std::string("a\n\0\r\xFF", 5));
}

TEST(Stream, RoomToAppendIsTheBuffersRestAndWhatIsTakenFollowsTheText)
{
    restart_streams();
    std::string out = capture_standard_output([] {
        put_string(std_out, "ab");
        std::size_t room = 0;
        unsigned char* at = output_room(std_out, &room);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(room, 1024u - 2);
        std::memcpy(at, "cdXY", 4);
        output_taken(std_out, 2);
        put_string(std_out, "e");
    });
    EXPECT_EQ(out, "abcde");
}

TEST(Stream, UnbufferedOrFailedStreamOffersNoRoom)
{
    // Each part starts with standard output as the process starts with it, no buffer chosen yet.
    std::size_t room = 0;
    restart_streams();
    std::string out = capture_standard_output([&] {
        EXPECT_EQ(output_room(std_out, &room), nullptr) << "before the first bytes";
        fail_heap(1, ULONG_MAX);
        put_string(std_out, "still ");
        EXPECT_EQ(output_room(std_out, &room), nullptr) << "no buffer from the heap";
        fail_heap(0, 0);
        put_string(std_out, "written");
    });
    EXPECT_EQ(out, "still written");
    restart_streams();
    fail_output_from(1);
    out = capture_standard_output([&] {
        put_string(std_out, "lost");
        flush_stream(std_out);
        EXPECT_EQ(output_room(std_out, &room), nullptr) << "after a failed write";
    });
    restart_streams();
    EXPECT_EQ(out, "");
}

TEST(Stream, FormattedNumberIsPlainDecimal)
{
    std::string out = capture_standard_output([] {
        for (unsigned v : {0u, 1u, 10u, 4999u, 65535u})
            put_formatted(std_out, "[%u]", static_cast<std::uint16_t>(v));
        put_formatted(std_out, ", sorting %u words\n", 3);
    });
    EXPECT_EQ(out, "[0][1][10][4999][65535], sorting 3 words\r\n");
}

} // namespace
