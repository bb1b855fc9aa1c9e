// Test support: runs a program to its end and keeps what it wrote.
#pragma once

#include <string>
#include <vector>

namespace command {

struct Result {
    int status = -1;   // exit status, or -1 if it did not exit normally
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs argv (argv[0] looked up in PATH) with these changes to the
// environment ("NAME=value" sets, "NAME" alone removes) and waits for it.
Result run(const std::vector<std::string> &argv, const std::vector<std::string> &env = {});

// The command line as one line, for messages.
std::string describe(const std::vector<std::string> &argv);

// Whether `name` is a program in PATH.
bool available(const std::string &name);

} // namespace command
