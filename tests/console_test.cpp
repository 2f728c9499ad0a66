// On a console both output streams are unbuffered, and typed input arrives a line at a time until its end.
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The program with its standard output and standard error on one
// pseudo-terminal, and what the test has read back from the terminal so far.
struct console_program {
    pid_t pid = -1;
    int master = -1;
    std::string seen;
};

// A raw terminal: the bytes read back are the bytes written, and typed bytes
// reach the reader as they are (wine's console does its own line editing).
termios raw_terminal()
{
    termios mode{};
    cfmakeraw(&mode);
    return mode;
}

// A terminal whose driver hands over a line at a time, ends the input at a
// line that starts with Ctrl-D, and neither echoes nor changes output.
termios line_terminal()
{
    termios mode = raw_terminal();
    mode.c_lflag |= ICANON;
    mode.c_cc[VEOF] = '\x04';
    return mode;
}

// Starts the program on a new terminal; its standard input is the file at
// input_path, or the terminal itself when input_path is null.
void start_on_console(console_program& program, termios mode, const char* input_path)
{
    int slave = -1;
    if (openpty(&program.master, &slave, nullptr, &mode, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    fcntl(program.master, F_SETFD, FD_CLOEXEC);
    program.pid = fork();
    if (program.pid < 0)
        throw std::runtime_error("fork failed");
    if (program.pid == 0) {
        if (input_path != nullptr)
            redirect_or_exit(0, input_path, O_RDONLY);
        else
            dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(slave);
        exec_or_exit(program_command(QUILLORN_BIN), {});
    }
    close(slave);
}

// wine's console hides the cursor while it shows each write; those two
// sequences are its own, never the program's, and the rest is what was written.
std::string without_cursor_switching(std::string seen)
{
    if (!windows_program())
        return seen;
    for (const char* sequence : {"\x1b[?25l", "\x1b[?25h"}) {
        const std::string s = sequence;
        for (std::size_t at = seen.find(s); at != std::string::npos; at = seen.find(s, at))
            seen.erase(at, s.size());
    }
    return seen;
}

// Reads what the terminal shows until done says it has seen enough, or until
// nothing holds the terminal open any more (EIO). The limit only keeps a
// program that waits for ever, say for input after its end, from hanging the
// run; it is a minute away from the fraction of a second a run takes.
template <class enough> bool read_until(console_program& program, enough done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[4096];
    while (!done(without_cursor_switching(program.seen))) {
        pollfd ready{program.master, POLLIN, 0};
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "still waiting after a minute, having seen: " << program.seen;
            kill(program.pid, SIGKILL);
            return false;
        }
        if (poll(&ready, 1, 100) <= 0)
            continue;
        ssize_t n = read(program.master, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        program.seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// Waits until the terminal shows text somewhere.
bool wait_for(console_program& program, const std::string& text)
{
    return read_until(program, [&](const std::string& seen) { return seen.find(text) != std::string::npos; });
}

// Reads all the terminal shows until the program and the console are gone,
// and returns what they showed and the program's exit status.
run_result finish_on_console(console_program& program)
{
    read_until(program, [](const std::string&) { return false; });
    close(program.master);
    int status = wait_status(program.pid);
    return run_result{without_cursor_switching(program.seen), "", status};
}

TEST(Console, WordsStandBetweenWritingAndDone)
{
    temp_file input("beta alpha gamma");
    console_program program;
    start_on_console(program, raw_terminal(), input.path.c_str());
    run_result r = finish_on_console(program);
    EXPECT_EQ(r.out, "Reading, sorting 3 words, writingalpha\r\nbeta\r\ngamma\r\n, done.\r\n");
    EXPECT_EQ(r.status, 0);
}

// Lines typed once "Reading" shows, ending with the line that ends the input
// and a word after it that must not be read; on Windows the console echoes
// what is typed (wine shows Ctrl-Z as ^Z), elsewhere the terminal is silent.
// A program that reads again after the end waits there for more.
struct typed_case {
    const char* name;
    const char* windows_keys;
    const char* windows_screen;
    const char* posix_keys;
    const char* posix_screen;
};

std::ostream& operator<<(std::ostream& out, const typed_case& c)
{
    return out << c.name;
}

class TypedInput : public testing::TestWithParam<typed_case> {};

TEST_P(TypedInput, EndsAtTheLineThatEndsTheInput)
{
    const typed_case& c = GetParam();
    bool windows = windows_program();
    if (windows && c.windows_keys == nullptr)
        GTEST_SKIP() << "a line typed on a Windows console always ends in CR LF";
    console_program program;
    start_on_console(program, windows ? raw_terminal() : line_terminal(), nullptr);
    ASSERT_TRUE(wait_for(program, "Reading")) << program.seen;
    const std::string keys = windows ? c.windows_keys : c.posix_keys;
    ASSERT_TRUE(feed_all(program.master, keys.data(), keys.size()));
    run_result r = finish_on_console(program);
    EXPECT_EQ(r.out, windows ? c.windows_screen : c.posix_screen);
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Console, TypedInput,
    testing::Values(typed_case{"WordsOverTwoLinesWithCtrlZInsideOne",
                               "beta alpha\rgam\x1ama\r\x1azeta\r",
                               "Readingbeta alpha\r\ngam^Zma\r\n^Zzeta\r\n"
                               ", sorting 4 words, writingalpha\r\nbeta\r\ngam\r\nma\r\n, done.\r\n",
                               "beta alpha\ngam\x1ama\n\x04zeta\n",
                               "Reading, sorting 4 words, writingalpha\r\nbeta\r\ngam\r\nma\r\n, done.\r\n"},
                    // Ctrl-D after letters hands them over without a line end; the
                    // end then follows the last word directly, and must be kept.
                    typed_case{"LastWordRunsIntoTheEnd",
                               nullptr,
                               nullptr,
                               "beta alpha\ngam\x04\x04zeta\n",
                               "Reading, sorting 3 words, writingalpha\r\nbeta\r\ngam\r\n, done.\r\n"},
                    typed_case{"NoWordsBeforeTheEnd",
                               "\x1azeta\r",
                               "Reading^Zzeta\r\n, done.\r\n",
                               "\x04zeta\n",
                               "Reading, done.\r\n"}),
    [](const testing::TestParamInfo<typed_case>& run) { return std::string(run.param.name); });

} // namespace
