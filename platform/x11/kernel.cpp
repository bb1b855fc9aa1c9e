// Base services: the tick count, the performance counter and the end of
// the process.
#include <cstdlib>
#include <ctime>

#include "core/sys.h"
#include "../win32_subset.h"

// The core's tick count: milliseconds since boot, suspend included.
DWORD WINAPI GetTickCount(void) { return sysTickCount(); }

// Nanoseconds of the monotonic clock.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount) {
    timespec t;
    if (!lpPerformanceCount || clock_gettime(CLOCK_MONOTONIC, &t) != 0) return FALSE;
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(t.tv_sec) * 1000000000 + t.tv_nsec;
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency) {
    if (!lpFrequency) return FALSE;
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}

// exit(), not _exit(): atexit handlers and leak checkers still run. The
// status is the code's low byte, 255 for 0xFFFFFFFF.
void WINAPI ExitProcess(UINT uExitCode) { std::exit(static_cast<int>(uExitCode)); }
