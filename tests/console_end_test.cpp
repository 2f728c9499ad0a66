// End of input typed at a console: once seen, it stays seen.
#include "support/child_process.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Runs the program with all three standard streams on one pseudo-terminal
// that reads lines as a console does, types keys into it, and returns what the
// program wrote. Typed keys are not echoed, and output bytes are passed as they
// are. A run that is still reading long after its input has ended is sent one
// end of input more, so that the test fails rather than hangs.
std::string type_at_console(const std::string& keys, bool* waited_for_more, int* status)
{
    *waited_for_more = false;
    int master = -1;
    int slave = -1;
    termios lines{};
    cfmakeraw(&lines);
    lines.c_lflag |= ICANON;
    lines.c_cc[VEOF] = 4; // Ctrl-D
    lines.c_cc[VMIN] = 1;
    if (openpty(&master, &slave, nullptr, &lines, nullptr) != 0)
        return "openpty failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(slave);
        exec_or_exit(program_command(QUILLORN_BIN), {});
    }
    close(slave);
    if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        return "typing failed";
    std::string seen;
    char buf[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        // Far longer than a finished run takes to write its last bytes.
        if (poll(&ready, 1, 20000) == 0) {
            if (*waited_for_more) {
                kill(pid, SIGKILL);
                break;
            }
            *waited_for_more = true;
            const char more = 4;
            if (write(master, &more, 1) != 1)
                break;
            continue;
        }
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break; // EIO once the program has exited and the last slave is closed
        seen.append(buf, static_cast<std::size_t>(n));
    }
    close(master);
    waitpid(pid, status, 0);
    return seen;
}

TEST(ConsoleInput, EndOfInputTypedTwiceEndsTheRun)
{
    if (runs_through_emulator())
        GTEST_SKIP() << "the terminal's line discipline and its Ctrl-D are POSIX";
    // Ctrl-D after "typed words" hands the line over without a line end; the
    // second Ctrl-D, on an empty line, is the end of input. No third is needed.
    bool waited_for_more = false;
    int status = 0;
    std::string seen = type_at_console("typed words\004\004", &waited_for_more, &status);
    EXPECT_FALSE(waited_for_more) << "the program read on after the end of input";
    EXPECT_EQ(seen, "Reading, sorting 2 words, writingtyped\r\nwords\r\n, done.\r\n");
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
