// The writer, and the output stream it writes into: one CR LF line per word of the table, in the table's order,
// wherever a line meets the end of the stream's buffer.
#include "platform/stream.h"
#include "support/capture_output.h"
#include "support/faults.h"
#include "support/tables.h"
#include "wordlist/wordlist.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using words = std::vector<std::string>;

// The lines a table of the words writes, CR LF after each.
std::string lines(const words& w)
{
    std::string text;
    for (const std::string& line : w)
        text += line + "\r\n";
    return text;
}

// The distinct words w0 to wN of length letters: k spelt in base 26, each letter in a case of its own.
words numbered_words(std::size_t count, std::size_t length)
{
    words all;
    for (std::size_t k = 0; k < count; ++k) {
        std::string w(length, 'a');
        std::size_t v = k;
        for (std::size_t i = length; i-- > 0; v /= 26)
            w[i] = static_cast<char>((k % 3 == i % 3 ? 'A' : 'a') + v % 26);
        all.push_back(w);
    }
    return all;
}

// Words of 31 lengths down to 1 and up again, differing in their letters.
words every_length()
{
    words all;
    for (std::size_t length = 31; length >= 1; --length)
        all.push_back(std::string(length, static_cast<char>('a' + length % 26)));
    for (std::size_t length = 1; length <= 31; ++length)
        all.push_back(std::string(length, static_cast<char>('A' + (length + 7) % 26)));
    return all;
}

TEST(WriteWords, WritesTheTablesWordsInItsOrderEachOnALine)
{
    const struct {
        const char* name;
        words table;
    } cases[] = {
        {"one word", {"Apple"}},
        {"words out of order stay so", {"Zebra", "apple", "Mango"}},
        {"a word of 31 letters", {std::string(31, 'Q')}},
        {"every length, a buffer's worth", every_length()},
    };
    for (const auto& c : cases) {
        // Standard output's buffering is chosen at its first bytes: here the writer's.
        restart_streams();
        const std::unique_ptr<word_table> table = table_of(c.table);
        EXPECT_EQ(capture_standard_output([&] { write_words(*table); }), lines(c.table)) << c.name;
    }
    release_memory();
}

TEST(WriteWords, NoWordsNoBytes)
{
    restart_streams();
    const std::unique_ptr<word_table> table = new_table();
    EXPECT_EQ(capture_standard_output([&] { write_words(*table); }), "");
}

// Each way a line reaches standard output: the writer's lines of a table,
// and the stream's own calls for a text with its line feed, a text and then
// its line feed, and bytes with their CR LF.
struct line_writer {
    const char* name;
    void (*put)(const words& lines);
};

// A to Z folded to a to z.
std::string folded_form(std::string w)
{
    for (char& c : w)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return w;
}

// Writes the words through tables written one after another, each of at most
// 4,999 words and no two equal ignoring case, as a table holds them.
void write_tables(const words& w)
{
    words chunk;
    std::set<std::string> held;
    const auto write_chunk = [&] {
        const std::unique_ptr<word_table> table = table_of(chunk);
        write_words(*table);
        // The table's blocks go back, as many tables are written in one process.
        release_memory();
        chunk.clear();
        held.clear();
    };
    for (const std::string& word : w) {
        if (chunk.size() == 4999 || held.count(folded_form(word)) != 0)
            write_chunk();
        chunk.push_back(word);
        held.insert(folded_form(word));
    }
    write_chunk();
}

const line_writer WRITERS[] = {
    {"write_words", write_tables},
    {"put_string of a line",
     [](const words& w) {
         for (const std::string& line : w)
             put_string(std_out, (line + "\n").c_str());
     }},
    {"put_string of a text and of its line end",
     [](const words& w) {
         for (const std::string& line : w) {
             put_string(std_out, line.c_str());
             put_string(std_out, "\n");
         }
     }},
    {"put_bytes of a line and its line end",
     [](const words& w) {
         for (const std::string& line : w) {
             const std::string bytes = line + "\r\n";
             put_bytes(std_out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
         }
     }},
};

TEST(WriteWords, LinesOfEveryLengthMeetTheBufferEndAtEveryPlace)
{
    // A text of each length up to a line's goes first, then lines of one
    // length, enough to fill many buffers: wherever a buffer ends, over the
    // texts' lengths it falls on every byte of a line, on its CR and its LF,
    // and where a line fits but not the bytes copied with it.
    for (const line_writer& writer : WRITERS) {
        for (std::size_t length = 1; length <= 31; ++length) {
            const words w = numbered_words(20000 / (length + 2), length);
            for (std::size_t before = 0; before <= length + 2; ++before) {
                SCOPED_TRACE(std::string(writer.name) + ", lines of " + std::to_string(length) + " after "
                             + std::to_string(before) + " bytes");
                restart_streams();
                const std::string text(before, '-');
                const std::string out = capture_standard_output([&] {
                    put_string(std_out, text.c_str());
                    writer.put(w);
                });
                ASSERT_EQ(out, text + lines(w));
            }
        }
    }
}

TEST(WriteWords, ShortWritesAreResumedWhereTheyStopped)
{
    // Each write takes at most a few bytes: the rest of every buffer follows in order.
    const words w = numbered_words(300, 7);
    for (std::size_t most : {1u, 2u, 5u, 1000u}) {
        SCOPED_TRACE("at most " + std::to_string(most) + " bytes a write");
        for (const line_writer& writer : WRITERS) {
            restart_streams();
            shorten_writes(most);
            const std::string out = capture_standard_output([&] { writer.put(w); });
            shorten_writes(0);
            EXPECT_EQ(out, lines(w)) << writer.name;
        }
    }
    release_memory();
}

} // namespace
