// The program under a real limit on its address space: it gives the whole list or says memory ran out, at
// every limit from where it can start at all to past where it has room for everything.
#include "support/child_process.h"
#include "support/run_program.h"
#include "support/temp_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// 4,999 distinct words of 31 letters: the most the table can be made to hold.
std::string many_distinct_words()
{
    std::string text;
    for (int i = 0; i < 4999; ++i) {
        std::string word(31, 'q');
        for (int v = i, at = 30; v > 0; v /= 26, --at)
            word[static_cast<std::size_t>(at)] = static_cast<char>('a' + v % 26);
        text += word + "\n";
    }
    return text;
}

struct limited_run {
    bool started; // the program's own exec went through; false when the system refused to load it
    run_result r;
    std::string fault_in; // the file mapped where a SIGSEGV struck, if one did
};

// The instruction pointer of a stopped tracee.
unsigned long instruction_at(pid_t pid)
{
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
#if defined(__x86_64__)
    return regs.rip;
#else
#error "the instruction pointer of this processor is not known here"
#endif
}

// The file mapped at address in the process, from its maps; "" for none.
std::string mapped_at(pid_t pid, unsigned long address)
{
    std::FILE* maps = std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "r");
    if (maps == nullptr)
        return "";
    std::string found;
    char line[4096];
    while (found.empty() && std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long low = 0;
        unsigned long high = 0;
        int name_at = 0;
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &low, &high, &name_at) >= 2 && address >= low
            && address < high) {
            found = line + name_at;
            if (found.empty() || found.back() != '\n')
                found += '\n';
            found.pop_back();
            if (found.empty())
                found = "(anonymous)";
        }
    }
    std::fclose(maps);
    return found;
}

// Runs prlimit --as=bytes with the program and the file under it, traced so
// that the test sees whether the program's exec went through: once the
// limit is set, a system that can't map the program kills it in its exec,
// with SIGSEGV, before any of its instructions ran.
limited_run run_limited(unsigned long bytes, const std::string& path)
{
    temp_file out("");
    temp_file err("");
    const std::vector<std::string> argv{
        "/usr/bin/prlimit", "--as=" + std::to_string(bytes), QUILLORN_BIN, "-q", path};
    const pid_t pid = fork();
    if (pid == 0) {
        redirect_or_exit(0, "/dev/null", O_RDONLY);
        redirect_or_exit(1, out.path.c_str(), O_WRONLY);
        redirect_or_exit(2, err.path.c_str(), O_WRONLY);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        exec_or_exit(argv, {});
    }
    EXPECT_GT(pid, 0) << "fork failed";
    int status = 0;
    waitpid(pid, &status, 0);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    int execs = 0;
    std::string fault_in;
    for (;;) {
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        int signal = 0;
        if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXEC << 8)) {
            ++execs;
        } else {
            signal = WSTOPSIG(status);
            if (signal == SIGSEGV)
                fault_in = mapped_at(pid, instruction_at(pid));
        }
        ptrace(PTRACE_CONT, pid, nullptr, signal);
    }
    // The first exec is prlimit's own, before the limit; the second the program's.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return limited_run{execs >= 2, run_result{read_file(out.path), read_file(err.path), code}, fault_in};
}

// A dynamically linked program may be mapped, and its loader then fail to
// map the C library or to set up the first thread, with a message of its
// own and status 127, or fault in its own code: the program's code never ran.
bool loader_gave_up(const limited_run& run)
{
    const std::string& e = run.r.err;
    if (run.r.status == 128 + SIGSEGV)
        return run.r.out.empty() && e.empty() && run.fault_in.rfind("/ld-linux") != std::string::npos;
    return run.r.status == 127 && run.r.out.empty()
        && (e.rfind(std::string(QUILLORN_BIN) + ": error while loading shared libraries: ", 0) == 0
            || e == "cannot allocate TLS data structures for initial thread\n");
}

TEST(MemoryLimit, EveryLimitGivesTheListOrTheMessage)
{
    if (through_emulator())
        GTEST_SKIP() << "a limit on the address space would be the emulator's, not the program's";
    const std::string input = many_distinct_words();
    temp_file file(input);
    run_options options;
    const run_result whole = run_program({"-q", file.path});
    ASSERT_EQ(whole.status, 0);

    // From 4 KiB up, in steps of a page, until the list is whole, and on
    // for 2 MiB more: the range where the program starts to work, and past it.
    constexpr unsigned long STEP = 4096;
    constexpr unsigned long PAST = 2ul << 20;
    constexpr unsigned long MOST = 256ul << 20;
    unsigned long first_whole = 0;
    unsigned long refused = 0;
    unsigned long out_of_memory = 0;
    unsigned long whole_runs = 0;
    for (unsigned long bytes = STEP; bytes <= MOST && (first_whole == 0 || bytes < first_whole + PAST);
         bytes += STEP) {
        SCOPED_TRACE("prlimit --as=" + std::to_string(bytes));
        const limited_run run = run_limited(bytes, file.path);
        if (!run.started || loader_gave_up(run)) {
            // A run the system refused to start, the only kind neither whole nor
            // reported: its exec killed past the point of return (SIGSEGV), or
            // failed before it, which prlimit says with the status 126 of a
            // command it could not run.
            EXPECT_TRUE(run.started || run.r.status == 128 + SIGSEGV
                        || (run.r.status == 126 && run.r.err.rfind("prlimit: failed to execute ", 0) == 0))
                << run.r.status << " " << run.r.err;
            EXPECT_EQ(first_whole, 0u) << "refused to start above a limit that gave the whole list";
            ++refused;
            continue;
        }
        if (run.r.status == 0) {
            ASSERT_EQ(run.r.out, whole.out);
            EXPECT_EQ(run.r.err, "");
            ++whole_runs;
            if (first_whole == 0)
                first_whole = bytes;
            continue;
        }
        ++out_of_memory;
        EXPECT_EQ(run.fault_in, "") << "a fault struck the program";
        EXPECT_EQ(run.r.out, "");
        EXPECT_EQ(run.r.err, "\r\ncan't allocate memory\r\n");
        ASSERT_EQ(run.r.status, 1);
    }
    ASSERT_NE(first_whole, 0u) << "no limit up to " << MOST << " bytes gave the whole list";
    std::printf("address space limits of 4 KiB to %lu KiB: %lu runs refused to start, %lu out of memory, %lu "
                "whole; the first whole at %lu KiB\n",
                (first_whole + PAST - STEP) / 1024,
                refused,
                out_of_memory,
                whole_runs,
                first_whole / 1024);
}

} // namespace
