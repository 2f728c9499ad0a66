// Scratch files for tests.
#include "temp_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

// A name pattern for mkstemp or mkdtemp in the scratch directory.
std::string scratch_pattern()
{
    const char* dir = std::getenv("TMPDIR");
    // The six X's must end the name: mkstemp and mkdtemp replace just those.
    return std::string(dir != nullptr ? dir : "/tmp") + "/quillorn-test-XXXXXX";
}

} // namespace

temp_file::temp_file(const std::string& bytes)
{
    std::string pattern = scratch_pattern();
    // Fills in the X's within pattern's own buffer, so pattern is the file's real name only after
    // this succeeds.
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    path = pattern;
    std::size_t done = 0;
    // A write may take fewer bytes than asked: if 4 of 10 go, the next pass sends 6 from offset 4.
    // With no bytes the file stays empty.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            throw std::runtime_error("write failed");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

temp_file::~temp_file()
{
    std::remove(path.c_str());
}

temp_dir::temp_dir()
{
    std::string pattern = scratch_pattern();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

temp_dir::~temp_dir()
{
    // The files go first, since rmdir removes only an empty directory.
    for (const std::string& file : files)
        std::remove(file.c_str());
    rmdir(path.c_str());
}

std::string temp_dir::add(const std::string& name, const std::string& bytes)
{
    std::string file = path + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    // Pushes out buffered bytes so that a failed open or write shows here, before the name is
    // recorded.
    if (!out.flush())
        throw std::runtime_error("can't write " + file);
    files.push_back(file);
    return file;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // An empty or unopenable file inserts nothing, and the result is an empty string.
    all << in.rdbuf();
    return all.str();
}
