// Runs the built program in a child process with files for its streams.
#include "run_program.h"

#include "temp_file.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

[[noreturn]] void exec_child(const std::vector<std::string>& argv_strings,
                             const std::vector<std::string>& env_strings)
{
    std::vector<char*> argv;
    for (const std::string& a : argv_strings)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        envp.push_back(*e);
    for (const std::string& e : env_strings)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The test process ignores SIGPIPE; the program must meet it as users do.
    std::signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

void redirect(int fd, const char* path, int flags)
{
    int opened = open(path, flags, 0600);
    if (opened < 0 || dup2(opened, fd) < 0)
        _exit(126);
    close(opened);
}

void feed(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;  // the program stopped reading, as it may
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace

run_result run_program(const std::vector<std::string>& args, const run_options& options)
{
    std::signal(SIGPIPE, SIG_IGN);
    temp_file input(options.input);
    temp_file out("");
    temp_file err("");
    std::vector<std::string> argv{options.program};
    argv.insert(argv.end(), args.begin(), args.end());

    int pipe_fds[2] = {-1, -1};
    if (options.input_through_pipe && pipe(pipe_fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (options.input_through_pipe) {
            dup2(pipe_fds[0], 0);
            close(pipe_fds[0]);
            close(pipe_fds[1]);
        } else {
            redirect(0, input.path.c_str(), O_RDONLY);
        }
        if (options.out == output_to::closed)
            close(1);
        else
            redirect(1, options.out == output_to::file ? out.path.c_str() : "/dev/full", O_WRONLY);
        redirect(2, err.path.c_str(), O_WRONLY);
        exec_child(argv, options.env);
    }
    if (options.input_through_pipe) {
        close(pipe_fds[0]);
        feed(pipe_fds[1], options.input);
    }
    int status = wait_for(pid);
    return run_result{read_file(out.path), read_file(err.path), status};
}

std::string crlf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}
