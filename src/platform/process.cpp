// Ending the process: every stream is flushed and closed first.
#include "process.h"

#include "os.h"
#include "stream.h"

void exit_process(int status)
{
    close_stream(input_stream);
    close_stream(std_out);
    close_stream(std_err);
    os_exit(status);
}
