// Scratch files for tests: made with given bytes, removed when the test is done.
#ifndef QUILLORN_TESTS_TEMP_FILE_H
#define QUILLORN_TESTS_TEMP_FILE_H

#include <string>

/// A file holding the given bytes, deleted with the object.
struct temp_file {
    explicit temp_file(const std::string& bytes);
    ~temp_file();
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    std::string path;
};

/// The whole content of a file.
std::string read_file(const std::string& path);

#endif
