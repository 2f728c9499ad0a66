// Ending the process: every stream is flushed and closed first.
#include "process.h"

#include "os.h"
#include "stream.h"

void exit_process(int status)
{
    close_all_streams();
    os_exit(status);
}
