// Base services: the tick count, local memory and the end of the process.
#include <cstdlib>
#include <ctime>

#include "internal.h"

DWORD WINAPI GetTickCount(void) {
    // Milliseconds since boot, suspend included; wraps after 49.7 days as on Windows.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return (uFlags & LMEM_ZEROINIT) ? std::calloc(1, uBytes ? uBytes : 1) : std::malloc(uBytes ? uBytes : 1);
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}

// exit(), not _exit(): atexit handlers and leak checkers still run. The
// status is the code's low byte, 255 for 0xFFFFFFFF.
void WINAPI ExitProcess(UINT uExitCode) { std::exit(static_cast<int>(uExitCode)); }
