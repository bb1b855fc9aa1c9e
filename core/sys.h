// What the core needs of the operating system, and nothing more. The Windows
// build takes these from KERNEL32, the Linux build from the C library.
#pragma once

#include <cstddef>
#include <cstdint>

// Milliseconds since the system started.
uint32_t sysTickCount();

// A zero-filled block, or nullptr when it cannot be had.
void *sysAllocZeroed(size_t bytes);

void sysFree(void *block);

// Ends the process with this exit code, as exit() does: buffered output is
// written and atexit handlers run.
[[noreturn]] void sysExitProcess(uint32_t code);

// Every failure the program reports ends here: "particles: WHAT" as one line
// on standard error (on Windows also to the debugger), then the process ends
// with this code as sysExitProcess ends it. Written once for every build.
[[noreturn]] void exitWithError(uint32_t code, const char *what);
