// On a console both output streams are unbuffered: the list interleaves with the progress line.
#include "support/run_program.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Runs the program with standard output and standard error on one raw
// pseudo-terminal, so that the bytes read back are the bytes it wrote.
std::string run_on_console(const std::string& input_path, int* status)
{
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        return "openpty failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        int in = open(input_path.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(in);
        close(slave);
        std::vector<std::string> words = program_command(QUILLORN_BIN);
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    std::string seen;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break; // EIO once the program has exited and the last slave is closed
        seen.append(buf, static_cast<std::size_t>(n));
    }
    close(master);
    waitpid(pid, status, 0);
    return seen;
}

// wine's console hides the cursor while it shows each write; those two
// sequences are its own, never the program's, and the rest is what was written.
std::string without_cursor_switching(std::string seen)
{
    for (const char* sequence : {"\x1b[?25l", "\x1b[?25h"}) {
        const std::string s = sequence;
        for (std::size_t at = seen.find(s); at != std::string::npos; at = seen.find(s, at))
            seen.erase(at, s.size());
    }
    return seen;
}

TEST(Console, WordsStandBetweenWritingAndDone)
{
    temp_file input("beta alpha gamma");
    int status = 0;
    std::string seen = run_on_console(input.path, &status);
    if (runs_through_emulator())
        seen = without_cursor_switching(seen);
    EXPECT_EQ(seen, "Reading, sorting 3 words, writingalpha\r\nbeta\r\ngamma\r\n, done.\r\n");
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
