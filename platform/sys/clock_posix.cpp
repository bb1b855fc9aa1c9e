#include "sys.h"

#include <ctime>

uint32_t sysTickCount() {
    // CLOCK_BOOTTIME counts from boot, suspend included, as the tick count
    // does; the value wraps after 49.7 days as on Windows.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}
