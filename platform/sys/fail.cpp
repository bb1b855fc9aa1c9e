// The one way the program ends on a failure: the core's, the shell's and
// the layer's failures all end here. It ends the process as every seam's
// sysExitProcess does (ExitProcess, or exit() with its atexit handlers), so
// it serves test builds that bring their own seam as well.
#include <cstdio>
#include <cstdlib>

#include "sys.h"

#ifdef _WIN32
#include <windows.h>
#endif

void exitWithError(uint32_t code, const char *what) {
    std::fprintf(stderr, "particles: %s\n", what);
#ifdef _WIN32
    // A GUI program has no standard error unless it is redirected.
    OutputDebugStringA("particles: ");
    OutputDebugStringA(what);
    OutputDebugStringA("\n");
    ExitProcess(code);
#else
    std::exit(static_cast<int>(code));
#endif
}
