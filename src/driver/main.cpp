// The program entry: the command line, the choice of input, and the run's stages.
#include "../platform/process.h"
#include "../platform/stream.h"
#include "../wordlist/wordlist.h"

#include <stdint.h>

// The version is CMake's project version, defined for every target that compiles this file.
#ifndef QUILLORN_VERSION
#error "QUILLORN_VERSION must be defined by the build (the project version)"
#endif

namespace {

[[noreturn]] void usage()
{
    put_string(std_err, "QUILLORN v" QUILLORN_VERSION);
    put_string(std_err, "\nusage: quillorn [-q] [wordsfile]\n");
    exit_process(1);
}

// Argument 0 counts: more than the program, one option and one file is refused
// before any argument is looked at.
void check_arg_count(int argc)
{
    if (argc > 3)
        usage();
}

// Makes the named file the input, or ends the run.
void open_words_file(const char* name)
{
    if (!open_input(name)) {
        put_string(std_err, name);
        put_string(std_err, ": can't open file\n");
        exit_process(1);
    }
}

// A write to standard output that failed (a full disk, a closed descriptor)
// must not end as a success: the list there is not whole.
void check_output()
{
    if (!flush_stream(std_out)) {
        put_string(std_err, "\ncan't write output\n");
        exit_process(1);
    }
}

// The words read: off the stack, which a limit on the address space may keep from growing.
word_table table;

} // namespace

int main(int argc, char** argv)
{
    check_arg_count(argc);

    int16_t quiet = 0;
    // A process started with no argument 0 at all has nothing to step past.
    char** arg = argc > 0 ? argv + 1 : argv;
    // Only the second character of an option counts: -quiet is -q, and "-" alone is refused.
    for (; *arg != nullptr && (*arg)[0] == '-'; ++arg) {
        if ((*arg)[1] == 'q' || (*arg)[1] == 'Q') {
            quiet = 1;
        } else {
            put_string(std_err, "unknown option\n");
            usage();
        }
    }
    // Whatever follows the file operand is never looked at; without one the input is standard input.
    if (*arg != nullptr)
        open_words_file(*arg);

    if (!quiet)
        put_string(std_err, "Reading");
    uint16_t count = read_words(table);
    if (count != 0) {
        if (!quiet)
            put_formatted(std_err, ", sorting %u words", count);
        sort_words(table);
        if (!quiet)
            put_string(std_err, ", writing");
        write_words(table);
        check_output();
    }
    if (!quiet)
        put_string(std_err, ", done.\n");
    close_stream(input_stream);
    exit_process(0);
}
