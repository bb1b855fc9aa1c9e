// The core's memory and exit for the probe build of the program (the tick
// count is the usual one): the same services, plus a count of work blocks
// allocated and released that is printed at exit, so a test sees whether the
// block went before the end.
#include <cstdio>
#include <cstdlib>

#include "sys.h"

namespace {

int allocated = 0;
int released = 0;

void report() { std::fprintf(stderr, "probe: work blocks allocated %d, released %d\n", allocated, released); }

const bool registered = std::atexit(report) == 0;

} // namespace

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
    std::exit(static_cast<int>(code));
}
