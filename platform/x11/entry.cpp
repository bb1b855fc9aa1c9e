// The program's main() on X11: reads the module's resources, opens the
// display, then runs the Win32 entry.
#include <cstdio>

#include "internal.h"

#ifdef W32X_HAVE_RESOURCES
#include <string>

#include "win32rc.h"
#endif

int main() {
#ifdef W32X_HAVE_RESOURCES
    // Read once, here, so that a script that does not parse is reported at
    // start instead of as a missing icon or a dialog that never opens.
    std::string error;
    if (!rc::embeddedResources(&error)) {
        std::fprintf(stderr, "%s: the embedded resource script: %s\n", program_invocation_short_name, error.c_str());
        ExitProcess(0xFFFFFFFF);
    }
#endif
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
