// Catches what std_out writes during a test, by moving descriptor 1 for a while.
#include "capture_output.h"

#include "platform/stream.h"
#include "temp_file.h"

#include <fcntl.h>
#include <unistd.h>

std::string capture_standard_output(const std::function<void()>& body)
{
    temp_file out("");
    flush_stream(std_out);
    int saved = dup(1);
    int fd = open(out.path.c_str(), O_WRONLY);
    dup2(fd, 1);
    close(fd);
    body();
    flush_stream(std_out);
    dup2(saved, 1);
    close(saved);
    return read_file(out.path);
}
