/*
 * Serves the system calls from the C heap and from plain globals that a test can set and read.
 */
#include "fake_sys.h"

#include <cstdlib>

#include "sys.h"

namespace fakesys {
uint32_t tickCount = 0;
bool failNextAllocation = false;
size_t lastAllocationBytes = 0;
int liveBlocks = 0;
} // namespace fakesys

uint32_t sysTickCount() { return fakesys::tickCount; }

void *sysAllocZeroed(size_t bytes) {
    fakesys::lastAllocationBytes = bytes;
    if (fakesys::failNextAllocation) {
        // Cleared on use, so one request fails a single allocation.
        fakesys::failNextAllocation = false;
        return nullptr;
    }
    void *p = std::calloc(1, bytes);
    if (p) ++fakesys::liveBlocks;
    return p;
}

void sysFree(void *block) {
    // A null block was never counted as live.
    if (block) --fakesys::liveBlocks;
    std::free(block);
}

void sysExitProcess(uint32_t code) { std::exit(static_cast<int>(code)); }
