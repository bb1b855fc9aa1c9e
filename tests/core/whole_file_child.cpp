// For the runner tests: writes a file with writeWholeFile while a signal
// lands half-way through its content, as a user's Ctrl-C or a kill would.
//
//   whole_file_child FILE SIGNAL [ignored]
//
// "ignored" ignores the signal first, as nohup does. Exits 0 when the file
// was written, 1 when it was not, 2 on bad arguments; most often the signal
// ends it first.
#include "whole_file.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "ignored") != 0)) return 2;
    const int signal = std::atoi(argv[2]);
    if (argc == 4) std::signal(signal, SIG_IGN);
    const std::string half(20000, 'n');
    const WholeFile how = writeWholeFile(argv[1], [&](std::FILE *file) {
        bool ok = std::fwrite(half.data(), 1, half.size(), file) == half.size() && std::fflush(file) == 0;
        std::raise(signal);
        return std::fwrite(half.data(), 1, half.size(), file) == half.size() && ok;
    });
    return how == WholeFile::written ? 0 : 1;
}
