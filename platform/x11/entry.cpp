// The program's main() on X11: opens the display, then runs the Win32 entry.
#include <cstdio>

#include "internal.h"

int main() {
    if (!w32x::openDisplay(nullptr)) {
        const char *name = XDisplayName(nullptr);
        if (name && *name)
            std::fprintf(stderr, "%s: cannot open display \"%s\"\n", program_invocation_short_name, name);
        else
            std::fprintf(stderr, "%s: cannot open display: DISPLAY is not set\n", program_invocation_short_name);
        return 1;
    }
    static char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
