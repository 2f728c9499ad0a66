// Ending the process: every stream is flushed and closed first.
#include "process.h"

#include "faults.h"
#include "os.h"
#include "stream.h"

namespace {

exit_catcher catcher = nullptr;

} // namespace

void exit_process(int status)
{
    close_all_streams();
    if (catcher != nullptr)
        catcher(status);
    os_exit(status);
}

void catch_exit(exit_catcher to)
{
    catcher = to;
}
