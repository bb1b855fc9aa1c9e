#include "sys.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

uint32_t sysTickCount() {
    // CLOCK_BOOTTIME counts from boot, suspend included, as the tick count does.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void *sysAllocZeroed(size_t bytes) { return std::calloc(1, bytes); }

void sysFree(void *block) { std::free(block); }

void sysExitProcess(uint32_t code) { _exit(static_cast<int>(code)); }
