// What the kernel tells of a process from outside (/proc) and of this one:
// the benchmarks' CPU times and sleeps, of the program under test, of its X
// server and of themselves.
#pragma once

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace bench {

// CPU time a process has used, in microseconds (user and system): to the
// nanosecond where the scheduler tells it (schedstat), else in clock ticks.
inline double processCpuMicros(pid_t pid) {
    {
        std::ifstream exact("/proc/" + std::to_string(pid) + "/schedstat");
        double nanos = 0;
        if (exact >> nanos) return nanos / 1000;
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return double(user + system) * 1e6 / double(sysconf(_SC_CLK_TCK));
}

// The times a process slept of its own accord (the voluntary context
// switches of its main thread): one a frame is one wake a frame.
inline double processSleeps(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    double value = 0;
    while (in >> key)
        if (key == "voluntary_ctxt_switches:" && in >> value) return value;
    return 0;
}

// CPU time of this process, or of the calling thread, in microseconds.
inline double ownCpuMicros(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

} // namespace bench
