// Base services: the tick count and the end of the process.
#include <cstdlib>

#include "core/sys.h"
#include "../win32_subset.h"

// The core's tick count: milliseconds since boot, suspend included.
DWORD WINAPI GetTickCount(void) { return sysTickCount(); }

// exit(), not _exit(): atexit handlers and leak checkers still run. The
// status is the code's low byte, 255 for 0xFFFFFFFF.
void WINAPI ExitProcess(UINT uExitCode) { std::exit(static_cast<int>(uExitCode)); }
