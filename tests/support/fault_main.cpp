// The program with its fault seams opened from the environment, for the fault tests.
#include "faults.h"

#include <limits.h>
#include <stdlib.h>

// Arms the faults that environment variables ask for, then runs quillorn_main with the arguments
// unchanged and returns its status.
int quillorn_main(int argc, char** argv);

namespace {

// When the variable is unset, value stays unwritten; text that starts with no number reads as 0.
bool number(const char* variable, unsigned long* value)
{
    const char* text = getenv(variable);
    if (text == nullptr)
        return false;
    *value = strtoul(text, nullptr, 10);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long n;
    if (number("QUILLORN_FAIL_HEAP_FROM", &n))
        fail_heap(n, ULONG_MAX);
    // Replaces the range set above: with FROM at 3 and ONLY at 5, just request 5 is refused.
    if (number("QUILLORN_FAIL_HEAP_ONLY", &n))
        fail_heap(n, n);
    if (number("QUILLORN_HEAP_LIMIT", &n))
        limit_heap(n);
    // Here 0 is a fault too, not "none": the very first read fails.
    if (number("QUILLORN_FAIL_READ_AFTER", &n))
        fail_read_after(n);
    if (number("QUILLORN_READ_AT_MOST", &n))
        shorten_reads(n);
    if (number("QUILLORN_FAIL_OUTPUT_FROM", &n))
        fail_output_from(n);
    // Wins over a FROM given as well, since both set the same range.
    if (number("QUILLORN_FAIL_OUTPUT_ONLY", &n))
        fail_output_only(n);
    if (number("QUILLORN_WRITE_AT_MOST", &n))
        shorten_writes(n);
    return quillorn_main(argc, argv);
}
