// Holds a file open as a program that uses it would, sharing it with no one
// (so that nobody can delete or replace it meanwhile), until it is ended or
// 120 s have passed. Prints "held" on standard error once the file is open.
// Exit status 2 when it cannot open the file.
#include <windows.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hold-file PATH\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold-file: cannot open %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    std::fprintf(stderr, "held\n");
    std::fflush(stderr);
    Sleep(120000);
    CloseHandle(file);
    return 0;
}
