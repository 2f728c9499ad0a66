// Ending the process.
#ifndef QUILLORN_PLATFORM_PROCESS_H
#define QUILLORN_PLATFORM_PROCESS_H

/// Flushes and closes every open stream, then ends the process with the status.
[[noreturn]] void exit_process(int status);

#endif
