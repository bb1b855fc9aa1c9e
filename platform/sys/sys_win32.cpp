/*
 * Forwards the core's system seam straight to Win32.
 */
#include "sys.h"

#include <windows.h>

uint32_t sysTickCount() { return GetTickCount(); }

// Without LMEM_MOVEABLE, the returned handle is the block's address.
void *sysAllocZeroed(size_t bytes) { return LocalAlloc(LMEM_ZEROINIT, bytes); }

void sysFree(void *block) { LocalFree(block); }

void sysExitProcess(uint32_t code) { ExitProcess(code); }
