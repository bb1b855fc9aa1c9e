// The core's system seam from the C library; the tick count is in
// clock_posix.cpp, which the X11 layer shares.
#include "sys.h"

#include <cstdlib>

void *sysAllocZeroed(size_t bytes) { return std::calloc(1, bytes); }

void sysFree(void *block) { std::free(block); }

// exit(), as the layer's ExitProcess: stdio is flushed (a message just
// written, a trace file), atexit handlers and leak checkers run.
void sysExitProcess(uint32_t code) { std::exit(static_cast<int>(code)); }
