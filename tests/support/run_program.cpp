// Runs the built program in a child process with files for its streams.
#include "run_program.h"

#include "child_process.h"
#include "temp_file.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The words that start the programs under test before their path; none for a native build.
const char* const EMULATOR[] = {QUILLORN_EMULATOR nullptr};
// The words of a launcher that the build puts before those, such as a memory checker; none unless asked.
const char* const LAUNCHER[] = {QUILLORN_LAUNCHER nullptr};

// wine takes its arguments as UTF-8 text and gives the Windows program their
// bytes in code page 1252, where 0xA0 to 0xFF are the Latin-1
// characters of those numbers. A case names the bytes the program must get.
std::string as_windows_text(const std::string& bytes)
{
    std::string text;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0)
            throw std::invalid_argument("no argument byte from 0x80 to 0x9F can reach a Windows program");
        if (b < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | b >> 6);
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

// What the program left in its unread output pipe, read now that it has ended.
run_result unread_pipe_result(const int* fds, std::string err, int status)
{
    close(fds[1]);
    run_result r{"", std::move(err), status, fcntl(fds[0], F_GETPIPE_SZ)};
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        r.out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    return r;
}

} // namespace

run_result run_program(const std::vector<std::string>& args, const run_options& options)
{
    std::signal(SIGPIPE, SIG_IGN);
    temp_file input(options.input);
    temp_file out("");
    temp_file err("");
    std::vector<std::string> argv = program_command(options.program);
    for (const std::string& a : args)
        argv.push_back(windows_program() && !options.text_arguments ? as_windows_text(a) : a);

    int pipe_fds[2] = {-1, -1};
    if (options.input_through_pipe && pipe(pipe_fds) != 0)
        throw std::runtime_error("pipe failed");
    int out_fds[2] = {-1, -1};
    if (options.out == output_to::unread_pipe && pipe2(out_fds, O_CLOEXEC | O_NONBLOCK) != 0)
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
            redirect_or_exit(0, input.path.c_str(), O_RDONLY);
        }
        if (options.out == output_to::closed)
            close(1);
        else if (options.out == output_to::unread_pipe)
            dup2(out_fds[1], 1);
        else
            redirect_or_exit(1, options.out == output_to::file ? out.path.c_str() : "/dev/full", O_WRONLY);
        redirect_or_exit(2, err.path.c_str(), O_WRONLY);
        exec_or_exit(argv, options.env);
    }
    if (options.input_through_pipe) {
        close(pipe_fds[0]);
        // A short feed means the program stopped reading, as it may.
        feed_all(pipe_fds[1], options.input.data(), options.input.size());
        close(pipe_fds[1]);
    }
    int status = wait_status(pid);
    if (options.out == output_to::unread_pipe)
        return unread_pipe_result(out_fds, read_file(err.path), status);
    return run_result{read_file(out.path), read_file(err.path), status};
}

bool through_emulator()
{
    return std::size(EMULATOR) > 1;
}

std::vector<std::string> program_command(const std::string& program)
{
    std::vector<std::string> words(LAUNCHER, LAUNCHER + std::size(LAUNCHER) - 1);
    words.insert(words.end(), EMULATOR, EMULATOR + std::size(EMULATOR) - 1);
    words.push_back(program);
    return words;
}

bool windows_program()
{
    return QUILLORN_WINDOWS_PROGRAM;
}

std::string file_name_of(const std::string& argument)
{
    return windows_program() ? as_windows_text(argument) : argument;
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
