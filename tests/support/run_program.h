// Runs the built program as a user would, and captures its bytes and exit status.
#ifndef QUILLORN_TESTS_RUN_PROGRAM_H
#define QUILLORN_TESTS_RUN_PROGRAM_H

#include <string>
#include <vector>

/// Where the program's standard output goes.
/// An unread pipe is non-blocking and read only once the program has ended, so
/// that a write fails (EAGAIN) once the pipe is full.
enum class output_to { file, full_device, closed, unread_pipe };

/// How a run is set up: its standard input, its standard output, extra environment.
struct run_options {
    std::string input;               // bytes on standard input
    bool input_through_pipe = false; // a pipe rather than a file
    output_to out = output_to::file;
    std::vector<std::string> env; // NAME=VALUE added to the environment
    bool text_arguments = false;  // the arguments are UTF-8 text, which a Windows program gets as characters
    std::string program = QUILLORN_BIN;
};

/// What a run left: standard output, standard error, and the exit status
/// (128 plus the signal number when a signal ended it).
struct run_result {
    std::string out;
    std::string err;
    int status;
    long pipe_size = 0; // for output_to::unread_pipe, what the pipe held at most when the program ended
};

/// Runs the program with the arguments after argument 0.
run_result run_program(const std::vector<std::string>& args, const run_options& options = {});

/// The words that start a program under test: the launcher's and the emulator's, if any, then its path.
std::vector<std::string> program_command(const std::string& program);

/// True when the programs under test are Windows programs (run here under
/// wine, whatever the emulator): their arguments are characters of code page
/// 1252, their console is Windows's, and the cases that need POSIX skip.
bool windows_program();

/// True when the programs under test start through an emulator (wine, qemu-user): a limit set on the
/// process is the emulator's, not the program's.
bool through_emulator();

/// The name a file has here when the program is given these bytes for it: the same bytes for a POSIX
/// program; for a Windows program, the characters it gets for them, in UTF-8.
std::string file_name_of(const std::string& argument);

/// The same bytes with every LF written as CR LF, for writing expectations plainly.
std::string crlf(const std::string& text);

#endif
