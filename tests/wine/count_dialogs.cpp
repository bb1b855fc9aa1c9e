// Counts, from outside, the dialogs a running program has: the program is
// the process of the visible top-level window with the title given as the
// argument; its dialogs are its top-level windows of the dialog class,
// shown or hidden. Prints one line to standard error:
//   dialogs N shown S windows W
// with W every window of the process, controls included. Exit status 2 if
// there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

struct Count {
    DWORD process;
    int dialogs, shown, windows;
};

BOOL CALLBACK countChild(HWND, LPARAM param) {
    ++reinterpret_cast<Count *>(param)->windows;
    return TRUE;
}

BOOL CALLBACK countTopLevel(HWND window, LPARAM param) {
    Count *count = reinterpret_cast<Count *>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != count->process) return TRUE;
    ++count->windows;
    EnumChildWindows(window, countChild, param);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0) {
        ++count->dialogs;
        if (IsWindowVisible(window)) ++count->shown;
    }
    return TRUE;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: count-dialogs TITLE\n");
        return 2;
    }
    const HWND main = FindWindowA(nullptr, argv[1]);
    if (!main) {
        std::fprintf(stderr, "count-dialogs: no window titled %s\n", argv[1]);
        return 2;
    }
    Count count = {0, 0, 0, 0};
    GetWindowThreadProcessId(main, &count.process);
    EnumWindows(countTopLevel, reinterpret_cast<LPARAM>(&count));
    std::fprintf(stderr, "dialogs %d shown %d windows %d\n", count.dialogs, count.shown, count.windows);
    return 0;
}
