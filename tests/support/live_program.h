// Runs the built program while the test feeds it, through a pipe or a FIFO, and watches its memory.
#ifndef QUILLORN_TESTS_LIVE_PROGRAM_H
#define QUILLORN_TESTS_LIVE_PROGRAM_H

#include "child_process.h"
#include "run_program.h"
#include "temp_file.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

/// A running program: its process, the write end of its standard input, and files for its output.
struct live_program {
    pid_t pid = -1;
    int input = -1; // -1 when standard input is /dev/null
    temp_file out{""};
    temp_file err{""};
};

/// Starts the program with the arguments after argument 0. Its standard input is a pipe, or else
/// the file input_path opened for reading (a directory too), or closed when input_path is null.
void start_program(live_program& program, const std::vector<std::string>& args, bool input_through_pipe,
                   const char* input_path = "/dev/null");

/// Opens a FIFO for writing once the program has opened it for reading; -1 if the program ended first.
int open_fifo_for(const live_program& program, const std::string& fifo);

/// Writes a piece of at most PIPE_BUF bytes to the program's standard input pipe in one write, then
/// waits until the pipe is empty: the program's read has taken the piece, and nothing after it. False if
/// the program ended first.
bool feed_piece(const live_program& program, const std::string& piece);

/// The program's peak resident memory so far, in KiB (VmHWM); -1 when it can't be read.
long peak_memory_kib(const live_program& program);

/// Closes the program's standard input, waits for its end, and returns what it left.
run_result finish_program(live_program& program);

#endif
