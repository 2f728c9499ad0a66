// Test seams that make the heap, a read or an output write fail on purpose.
#ifndef QUILLORN_PLATFORM_FAULTS_H
#define QUILLORN_PLATFORM_FAULTS_H

/// Refuses heap requests first to last, counting from 1 (0 and 0 refuse none).
void fail_heap(unsigned long first, unsigned long last);

/// Lets reads deliver this many bytes in all; the read after them fails.
void fail_read_after(unsigned long bytes);

/// Fails the Nth write of standard output's bytes (counting from 1) and every one after it.
void fail_output_from(unsigned long write);

#endif
