// Streams: bytes read untranslated with a sticky end, every LF written as CR LF.
#include "platform/stream.h"
#include "support/capture_output.h"
#include "support/faults.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Every byte the input hands out, reads of size bytes, until a read gives none.
std::string read_all(std::size_t size = 4096)
{
    std::string bytes;
    std::vector<unsigned char> buffer(size);
    for (std::size_t n; (n = read_input(buffer.data(), size)) != 0;)
        bytes.append(reinterpret_cast<const char*>(buffer.data()), n);
    return bytes;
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
    // Longer than any read, and holding CR, LF, NUL and 0x1A throughout.
    const std::string bytes = every_byte_value(200000);
    temp_file file(bytes);
    for (std::size_t size : {1u, 7u, 4096u, 65536u, 300000u}) {
        SCOPED_TRACE("reads of " + std::to_string(size) + " bytes");
        ASSERT_TRUE(open_input(file.path.c_str()));
        EXPECT_EQ(read_all(size), bytes);
        unsigned char more[16];
        EXPECT_EQ(read_input(more, sizeof more), 0u);
        EXPECT_FALSE(stream_failed(input_stream));
        close_stream(input_stream);
        EXPECT_EQ(read_input(more, sizeof more), 0u) << "a closed input gives nothing";
    }
}

TEST(Stream, FailedReadIsEndOfInputThatRemembersTheFailure)
{
    temp_file file("abc");
    fail_read_after(2);
    ASSERT_TRUE(open_input(file.path.c_str()));
    std::string got = read_all();
    unsigned char more[16];
    const std::size_t after = read_input(more, sizeof more);
    const bool failed = stream_failed(input_stream);
    disarm_faults();
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(after, 0u);
    EXPECT_TRUE(failed);
    close_stream(input_stream);
}

TEST(Stream, MissingFileOrDirectoryIsNotOpened)
{
    EXPECT_FALSE(open_input("/nonexistent/quillorn"));
    EXPECT_FALSE(open_input("/"));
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
        const bool opened = open_input(file.path.c_str());
        // The file took the lowest descriptor, the one closed.
        const bool on_fd = fcntl(fd, F_GETFD) != -1;
        std::string got;
        if (opened) {
            got = read_all();
            close_stream(input_stream);
        }
        stream* const standard[] = {input_stream, std_out, std_err};
        const int reused = open(other.path.c_str(), O_RDONLY);
        for (stream* s : standard)
            close_stream(s);
        const bool reused_open = fcntl(reused, F_GETFD) != -1;
        close(reused);
        for (int k = 0; k < 3; ++k) {
            dup2(saved[k], k);
            close(saved[k]);
        }
        const bool standard_failed = fd == 0 || stream_failed(standard[fd]);
        restart_streams();

        EXPECT_TRUE(opened);
        EXPECT_TRUE(on_fd);
        EXPECT_EQ(got, "words");
        EXPECT_EQ(reused, fd);
        EXPECT_TRUE(reused_open) << "the exit closed a descriptor its stream did not own";
        EXPECT_TRUE(standard_failed) << "an output that had no descriptor fails";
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

TEST(Stream, BytesAreWrittenAsTheyAre)
{
    const unsigned char bytes[] = {'a', '\n', 0, '\r', 0xFF};
    EXPECT_EQ(capture_standard_output([&] { put_bytes(std_out, bytes, sizeof bytes); }),
              std::string("a\n\0\r\xFF", 5));
}

TEST(Stream, WhatIsTakenOfTheRoomFollowsTheTextBeforeIt)
{
    // Bytes put in the room and taken are written after the text before them
    // and before the text after, however full the buffer was; bytes put there
    // and not taken are never written.
    for (std::size_t before = 1; before <= 2100; before += before < 1000 ? 333 : 1) {
        SCOPED_TRACE(std::to_string(before) + " bytes before");
        restart_streams();
        const std::string text(before, 'a');
        std::string taken;
        const std::string out = capture_standard_output([&] {
            put_string(std_out, text.c_str());
            std::size_t room = 0;
            unsigned char* at = output_room(std_out, &room);
            ASSERT_NE(at, nullptr);
            taken.assign(std::min<std::size_t>(room, 3), 'b');
            std::memcpy(at, "bbbXY", std::min<std::size_t>(room, 5));
            output_taken(std_out, taken.size());
            put_string(std_out, "c");
        });
        EXPECT_EQ(out, text + taken + "c");
    }
}

TEST(Stream, OutputAfterAFailedWriteIsDropped)
{
    // Only the first write fails, as a full non-blocking pipe fails one: the
    // writes after it would succeed, but a list with a hole must not be written.
    restart_streams();
    fail_output_only(1);
    bool first_flushed = true;
    bool last_flushed = true;
    const std::string out = capture_standard_output([&] {
        put_string(std_out, "lost");
        first_flushed = flush_stream(std_out);
        put_string(std_out, "after\n");
        put_number(std_out, "", 7, "");
        std::size_t room = 0;
        std::memcpy(output_room(std_out, &room), "xy", 2);
        output_taken(std_out, 2);
        put_bytes(std_out, "z", 1);
        last_flushed = flush_stream(std_out);
    });
    disarm_faults();
    restart_streams();
    EXPECT_FALSE(first_flushed);
    EXPECT_FALSE(last_flushed);
    EXPECT_EQ(out, "");
}

// What the terminal at master shows, waiting for want bytes; the limit only
// keeps a stream that holds its bytes back from hanging the run.
std::string shown(int master, std::size_t want)
{
    std::string seen;
    char buffer[256];
    while (seen.size() < want) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0)
            break;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen;
}

TEST(Stream, ConsoleShowsEachCallsBytesAsTheCallReturns)
{
    // Standard output on a raw terminal, and no flush: each call's bytes must be there already.
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    const int saved = dup(1);
    dup2(slave, 1);
    close(slave);
    restart_streams();
    std::vector<std::string> seen;
    put_string(std_out, "one\n");
    seen.push_back(shown(master, 5));
    put_number(std_out, "[", 42, "]");
    seen.push_back(shown(master, 4));
    put_bytes(std_out, "ab", 2);
    seen.push_back(shown(master, 2));
    std::size_t room = 0;
    std::memcpy(output_room(std_out, &room), "cd", 2);
    output_taken(std_out, 2);
    seen.push_back(shown(master, 2));
    dup2(saved, 1);
    close(saved);
    restart_streams();
    close(master);
    EXPECT_EQ(seen, (std::vector<std::string>{"one\r\n", "[42]", "ab", "cd"}));
}

TEST(Stream, NumbersArePlainDecimal)
{
    std::string out = capture_standard_output([] {
        for (unsigned v : {0u, 1u, 9u, 10u, 4999u, 65535u})
            put_number(std_out, "[", static_cast<std::uint16_t>(v), "]");
        put_number(std_out, "one\n", 2, "\nthree\n");
    });
    EXPECT_EQ(out, "[0][1][9][10][4999][65535]one\r\n2\r\nthree\r\n");
}

} // namespace
