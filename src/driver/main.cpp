// The program entry: the command line, the choice of input, and the run's stages.
#include "../platform/process.h"
#include "../platform/stream.h"
#include "../wordlist/wordlist.h"

#include <stdint.h>

namespace {

[[noreturn]] void usage()
{
    put_string(std_err, "QUILLORN v" QUILLORN_VERSION "\nusage: quillorn [-q] [wordsfile]\n");
    exit_process(1);
}

// Off the stack, which a limit on the address space may keep from growing.
word_table table;

} // namespace

int main(int argc, char** argv)
{
    // Argument 0 counts: more than it, an option and a file is refused before any is looked at.
    if (argc > 3)
        usage();
    bool quiet = false;
    // A process started with no argument 0 at all has nothing to step past.
    char** arg = argc > 0 ? argv + 1 : argv;
    // Only the second character of an option counts: -quiet is -q, and "-" alone is refused.
    for (; *arg != nullptr && (*arg)[0] == '-'; ++arg) {
        if ((*arg)[1] == 'q' || (*arg)[1] == 'Q') {
            quiet = true;
        } else {
            put_string(std_err, "unknown option\n");
            usage();
        }
    }
    // Whatever follows the file operand is never looked at; without one the input is standard input.
    if (!open_input(*arg)) {
        put_string(std_err, *arg);
        put_string(std_err, ": can't open file\n");
        exit_process(1);
    }

    if (!quiet)
        put_string(std_err, "Reading");
    const uint16_t count = read_words(table);
    if (count != 0) {
        if (!quiet)
            put_number(std_err, ", sorting ", count, " words");
        sort_words(table);
        if (!quiet)
            put_string(std_err, ", writing");
        write_words(table);
        // A failed write (a full disk, a closed descriptor) leaves the list not whole.
        if (!flush_stream(std_out)) {
            put_string(std_err, "\ncan't write output\n");
            exit_process(1);
        }
    }
    if (!quiet)
        put_string(std_err, ", done.\n");
    exit_process(0);
}
