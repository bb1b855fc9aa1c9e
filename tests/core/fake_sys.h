// A system seam for tests: a settable tick count, an allocator that can be
// told to fail, and a record of the sizes asked for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fakesys {
extern uint32_t tickCount;
extern bool failNextAllocation;
extern size_t lastAllocationBytes;
extern int liveBlocks;
} // namespace fakesys
