// The program's main() on X11, as the C runtime's start is on Windows: it
// keeps the arguments for the program (GetArgumentsA), checks the module's
// resources and runs the Win32 entry.
#include <string>

#include "../win32_subset.h"
#include "extensions.h"
#include "sys.h"

#ifdef W32X_HAVE_RESOURCES
#include "win32rc.h"
#endif

int main(int argc, char **argv) {
    w32x::keepArguments(argc, argv);
#ifdef W32X_HAVE_RESOURCES
    // Read once, here, so that a script that does not parse is reported at
    // start instead of as a missing icon or a dialog that never opens.
    std::string error;
    if (!rc::embeddedResources(&error)) exitWithError(0xFFFFFFFF, ("the embedded resource script: " + error).c_str());
#endif
    static char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
