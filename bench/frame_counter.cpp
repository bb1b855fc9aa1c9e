// The frame counter of particles-fps, the program as it is with one thing
// added: the link wraps computeFrame (--wrap), so every frame the real loop
// computes is counted, and so are XShmPutImage and XPutImage, whose pixels
// are added up. Every 100 ms the count, the time in microseconds, the
// pixels put and the requests that put them go to the file named by
// PARTICLES_FRAME_LOG, rewritten in place, for program_bench to read from
// outside; then where the program's CPU went, in nanoseconds of the main
// thread: computing the frames, converting them (StretchDIBits), putting
// them (ReleaseDC), waiting (MsgWaitForMultipleObjects) and reading
// messages (PeekMessageA), timed only with PARTICLES_FRAME_PARTS set (two
// clock reads a call cost an unpaced frame of the defaults a tenth of its
// time). The line's layout is frame_log.h.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "frame_log.h"

// The symbols of the wrap: the mangled name of computeFrame() with a prefix.
extern "C" void __real__Z12computeFramev();
extern "C" Bool __real_XShmPutImage(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned, unsigned, Bool);
extern "C" int __real_XPutImage(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned, unsigned);
extern "C" int __real_StretchDIBits(void *, int, int, int, int, int, int, int, int, const void *, const void *, unsigned,
                                    unsigned long);
extern "C" int __real_ReleaseDC(void *, void *);
extern "C" unsigned long __real_MsgWaitForMultipleObjects(unsigned long, const void *, int, unsigned long,
                                                          unsigned long);
extern "C" int __real_PeekMessageA(void *, void *, unsigned, unsigned, unsigned);

namespace {

uint64_t frames = 0;
uint64_t pixelsPut = 0;
uint64_t putRequests = 0; // the requests that put them
uint64_t nextWrite = 0;
int logFile = -2;

using namespace bench;

// Nanoseconds of the main thread's CPU in each part of the loop.
uint64_t partNanos[FRAME_PARTS] = {};

uint64_t threadNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

const bool timingParts = std::getenv("PARTICLES_FRAME_PARTS") != nullptr;

// Adds the CPU of the call it lives through to its part.
struct Timed {
    FramePart part;
    uint64_t start;
    explicit Timed(FramePart p) : part(p), start(timingParts ? threadNanos() : 0) {}
    ~Timed() {
        if (timingParts) partNanos[part] += threadNanos() - start;
    }
};

uint64_t nowMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

} // namespace

extern "C" void __wrap__Z12computeFramev() {
    {
        Timed timed(COMPUTE);
        __real__Z12computeFramev();
    }
    ++frames;
    const uint64_t now = nowMicros();
    if (now < nextWrite) return;
    nextWrite = now + 100000;
    if (logFile == -2) {
        const char *path = std::getenv("PARTICLES_FRAME_LOG");
        logFile = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    if (logFile < 0) return;
    char line[256];
    const auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    const int n = std::snprintf(line, sizeof line, "%20llu %20llu %20llu %20llu %20llu %20llu %20llu %20llu %20llu\n",
                                u(frames), u(now), u(pixelsPut), u(putRequests), u(partNanos[COMPUTE]),
                                u(partNanos[CONVERT]), u(partNanos[PUT]), u(partNanos[WAIT]), u(partNanos[PEEK]));
    if (pwrite(logFile, line, static_cast<size_t>(n), 0) != n) logFile = -1;
}

extern "C" Bool __wrap_XShmPutImage(Display *d, Drawable to, GC gc, XImage *image, int srcX, int srcY, int x, int y,
                                    unsigned width, unsigned height, Bool sendEvent) {
    pixelsPut += uint64_t{width} * height;
    ++putRequests;
    return __real_XShmPutImage(d, to, gc, image, srcX, srcY, x, y, width, height, sendEvent);
}

extern "C" int __wrap_XPutImage(Display *d, Drawable to, GC gc, XImage *image, int srcX, int srcY, int x, int y,
                                unsigned width, unsigned height) {
    pixelsPut += uint64_t{width} * height;
    ++putRequests;
    return __real_XPutImage(d, to, gc, image, srcX, srcY, x, y, width, height);
}

extern "C" int __wrap_StretchDIBits(void *dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                                    int srcWidth, int srcHeight, const void *bits, const void *info, unsigned usage,
                                    unsigned long rop) {
    Timed timed(CONVERT);
    return __real_StretchDIBits(dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits, info,
                                usage, rop);
}

extern "C" int __wrap_ReleaseDC(void *window, void *dc) {
    Timed timed(PUT);
    return __real_ReleaseDC(window, dc);
}

extern "C" unsigned long __wrap_MsgWaitForMultipleObjects(unsigned long count, const void *handles, int all,
                                                          unsigned long milliseconds, unsigned long mask) {
    Timed timed(WAIT);
    return __real_MsgWaitForMultipleObjects(count, handles, all, milliseconds, mask);
}

extern "C" int __wrap_PeekMessageA(void *message, void *window, unsigned first, unsigned last, unsigned remove) {
    Timed timed(PEEK);
    return __real_PeekMessageA(message, window, first, last, remove);
}
