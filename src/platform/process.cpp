// Ending the process: every stream is flushed and closed first.
#include "process.h"

#include "faults.h"
#include "os.h"
#include "stream.h"

namespace {

exit_catcher caught_by = nullptr;

} // namespace

void exit_process(int status)
{
    close_all_streams();
    if (caught_by != nullptr)
        caught_by(status);
    os_exit(status);
}

void catch_exit(exit_catcher catcher)
{
    caught_by = catcher;
}
