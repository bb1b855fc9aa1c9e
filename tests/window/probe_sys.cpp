// The core's system seam for the probe build of the program: the same
// services, plus a count of work blocks allocated and released that is
// printed at exit, so a test sees whether the block went before the end.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "sys.h"

namespace {

int allocated = 0;
int released = 0;

void report() { std::fprintf(stderr, "probe: work blocks allocated %d, released %d\n", allocated, released); }

const bool registered = std::atexit(report) == 0;

} // namespace

uint32_t sysTickCount() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void *sysAllocZeroed(size_t bytes) {
    void *block = std::calloc(1, bytes);
    if (block) ++allocated;
    return block;
}

void sysFree(void *block) {
    if (block) ++released;
    std::free(block);
}

void sysExitProcess(uint32_t code) {
    (void)registered;
    _exit(static_cast<int>(code));
}
