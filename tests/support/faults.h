// Test seams that make memory, a read or an output write fail or fall short on purpose,
// and that let a harness run the program again and again in one process. A harness links
// faults.cpp, and the linker sends the library's calls of memory and of the OS layer
// through it (cmake/fault_seams.cmake), so that the program itself carries no seam.
#ifndef QUILLORN_TESTS_SUPPORT_FAULTS_H
#define QUILLORN_TESTS_SUPPORT_FAULTS_H

#include <stddef.h>

/// Refuses the requests for memory blocks first to last, counting from 1 (0 and 0 refuse none), and
/// starts the count of requests anew.
void fail_memory(unsigned long first, unsigned long last);

/// The requests for memory blocks since fail_memory last started the count, refused ones included.
unsigned long memory_requests();

/// Gives back every block granted so far, for a harness that runs the program again in one process.
void release_memory();

/// Lets reads deliver this many bytes in all; the read after them fails.
void fail_read_after(unsigned long bytes);

/// Makes every read of an input deliver at most this many bytes (0: as many as asked).
void shorten_reads(size_t bytes);

/// Fails the Nth write of standard output's bytes (counting from 1) and every one after it.
void fail_output_from(unsigned long write);

/// Fails the Nth write of standard output's bytes alone, as a full non-blocking pipe fails one.
void fail_output_only(unsigned long write);

/// Makes every write of an output stream take at most this many bytes (0: as many as asked).
void shorten_writes(size_t bytes);

/// What a harness calls instead of ending the process; it must not return.
using exit_catcher = void (*)(int status);

/// Sends every later end of the process, its streams closed, to catcher instead (null: end it).
void catch_exit(exit_catcher catcher);

/// Disarms every fault of memory, of reads and of writes.
void disarm_faults();

/// Puts the standard streams back as they were at the start, open and holding nothing; every other
/// stream must have been closed.
void restart_streams();

#endif
