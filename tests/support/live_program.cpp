// Runs the built program while the test feeds it, through a pipe or a FIFO, and watches its memory.
#include "live_program.h"

#include "child_process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

void start_program(live_program& program, const std::vector<std::string>& args, bool input_through_pipe,
                   const char* input_path)
{
    // A program that stops reading must show up as a failed write here, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    int pipe_fds[2] = {-1, -1};
    if (input_through_pipe && pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (input_through_pipe) {
            if (dup2(pipe_fds[0], 0) < 0)
                _exit(126);
        } else if (input_path != nullptr) {
            redirect_or_exit(0, input_path, O_RDONLY);
        } else {
            close(0);
        }
        redirect_or_exit(1, program.out.path.c_str(), O_WRONLY);
        redirect_or_exit(2, program.err.path.c_str(), O_WRONLY);
        std::vector<std::string> argv = program_command(QUILLORN_BIN);
        argv.insert(argv.end(), args.begin(), args.end());
        exec_or_exit(argv, {});
    }
    program.pid = pid;
    if (input_through_pipe) {
        close(pipe_fds[0]);
        program.input = pipe_fds[1];
    }
}

namespace {

// Whether the program has ended, looked at without reaping it, so that
// finish_program still gets its status; a wait for it that sees this can't
// leave the test waiting for ever.
bool has_ended(const live_program& program)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(program.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0
        || info.si_pid != 0;
}

void pause_a_millisecond()
{
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
}

} // namespace

int open_fifo_for(const live_program& program, const std::string& fifo)
{
    // Without a reader a non-blocking open fails, so a program that never opens
    // the FIFO can't leave the test waiting for ever.
    for (;;) {
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            return fd;
        }
        if (errno != ENXIO || has_ended(program))
            return -1;
        pause_a_millisecond();
    }
}

bool feed_piece(const live_program& program, const std::string& piece)
{
    // A write of at most PIPE_BUF bytes reaches the pipe whole, so the read
    // that takes any of it takes all of it; once the pipe is empty that read
    // is done, and the next piece can only reach a later one.
    if (piece.size() > PIPE_BUF || !feed_all(program.input, piece.data(), piece.size()))
        return false;
    for (;;) {
        int unread = 0;
        if (ioctl(program.input, FIONREAD, &unread) != 0)
            return false;
        if (unread == 0)
            return true;
        if (has_ended(program))
            return false;
        pause_a_millisecond();
    }
}

long peak_memory_kib(const live_program& program)
{
    std::ifstream status("/proc/" + std::to_string(program.pid) + "/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

run_result finish_program(live_program& program)
{
    if (program.input >= 0) {
        close(program.input);
        program.input = -1;
    }
    int code = wait_status(program.pid);
    program.pid = -1;
    return run_result{read_file(program.out.path), read_file(program.err.path), code};
}
