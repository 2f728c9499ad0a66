// The program with its fault seams opened from the environment, for the fault tests.
#include "faults.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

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

// Standard error as the process started with it: the program has closed its own by the time it ends.
int report_to = -1;

// Tells standard error how many memory blocks the run asked for, as the run ends, for a test that
// sweeps a refusal over each of them.
void report_memory_requests(int)
{
    char text[48];
    const int n = snprintf(text, sizeof text, "[%lu memory requests]", memory_requests());
    if (n > 0)
        static_cast<void>(write(report_to, text, static_cast<unsigned>(n)));
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long n;
    if (number("QUILLORN_FAIL_MEMORY_FROM", &n))
        fail_memory(n, ULONG_MAX);
    if (number("QUILLORN_FAIL_MEMORY_ONLY", &n))
        fail_memory(n, n);
    if (getenv("QUILLORN_COUNT_MEMORY") != nullptr) {
        // Above the descriptors the program uses, so that a file it opens
        // takes the one it would; dup2 is there on Windows as well, where it
        // answers 0, not the descriptor, when it succeeds.
        constexpr int REPORT_TO = 10;
        report_to = dup2(2, REPORT_TO) < 0 ? -1 : REPORT_TO;
        catch_exit(report_memory_requests);
    }
    if (number("QUILLORN_FAIL_READ_AFTER", &n))
        fail_read_after(n);
    if (number("QUILLORN_READ_AT_MOST", &n))
        shorten_reads(n);
    if (number("QUILLORN_FAIL_OUTPUT_FROM", &n))
        fail_output_from(n);
    if (number("QUILLORN_FAIL_OUTPUT_ONLY", &n))
        fail_output_only(n);
    if (number("QUILLORN_WRITE_AT_MOST", &n))
        shorten_writes(n);
    return quillorn_main(argc, argv);
}
