// Catches what the program's own standard output stream writes during a test.
#ifndef QUILLORN_TESTS_CAPTURE_OUTPUT_H
#define QUILLORN_TESTS_CAPTURE_OUTPUT_H

#include <functional>
#include <string>

/// Runs body with descriptor 1 sent to a scratch file and returns the bytes that reached it.
std::string capture_standard_output(const std::function<void()>& body);

#endif
