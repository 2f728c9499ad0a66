// Starting a program under test in a child process, feeding it, and collecting its end.
#ifndef QUILLORN_TESTS_CHILD_PROCESS_H
#define QUILLORN_TESTS_CHILD_PROCESS_H

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

/// In the child: makes fd the file at path opened with flags, or ends the child with status 126.
void redirect_or_exit(int fd, const char* path, int flags);

/// In the child: runs argv with the environment plus env (each NAME=VALUE replacing an inherited
/// NAME) and SIGPIPE at its default, as users run it; ends the child with status 127 if it can't.
[[noreturn]] void exec_or_exit(const std::vector<std::string>& argv, const std::vector<std::string>& env);

/// Writes all the bytes to descriptor fd; false as soon as the reader has gone away.
bool feed_all(int fd, const char* bytes, std::size_t size);

/// Waits for the child's end: its exit status, or 128 plus the number of the signal that ended it.
int wait_status(pid_t pid);

#endif
