// Starting a program under test in a child process, feeding it, and collecting its end.
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

void redirect_or_exit(int fd, const char* path, int flags)
{
    int opened = open(path, flags, 0600);
    if (opened < 0 || dup2(opened, fd) < 0)
        _exit(126);
    close(opened);
}

void exec_or_exit(const std::vector<std::string>& argv_strings, const std::vector<std::string>& env_strings)
{
    std::vector<char*> argv;
    for (const std::string& a : argv_strings)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // An added NAME=VALUE replaces an inherited NAME: the first of two would win.
    auto added = [&](const char* e) {
        for (const std::string& a : env_strings) {
            std::size_t name = a.find('=');
            if (name != std::string::npos && std::strncmp(a.c_str(), e, name + 1) == 0)
                return true;
        }
        return false;
    };
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        if (!added(*e))
            envp.push_back(*e);
    for (const std::string& e : env_strings)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The test process ignores SIGPIPE; the program must meet it as users do.
    std::signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

bool feed_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int wait_status(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
