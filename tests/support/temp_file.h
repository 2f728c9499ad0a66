// Scratch files for tests: made with given bytes, removed when the test is done.
#ifndef QUILLORN_TESTS_TEMP_FILE_H
#define QUILLORN_TESTS_TEMP_FILE_H

#include <string>
#include <vector>

/// A file holding the given bytes, deleted with the object.
struct temp_file {
    explicit temp_file(const std::string& bytes);
    ~temp_file();
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    std::string path;
};

/// An empty directory of its own, deleted with the object together with the files put in it by add.
struct temp_dir {
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    /// Makes the file name in the directory holding the given bytes; its path.
    std::string add(const std::string& name, const std::string& bytes);
    std::string path;
    std::vector<std::string> files;
};

/// The whole content of a file.
std::string read_file(const std::string& path);

#endif
