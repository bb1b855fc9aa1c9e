// The frame counter of particles-fps, the program as it is with one thing
// added: the link wraps computeFrame (--wrap), so every frame the real loop
// computes is counted, and so are XShmPutImage and XPutImage, whose pixels
// are added up. Every 100 ms the count, the time in microseconds, the
// pixels put and the requests that put them go to the file named by PARTICLES_FRAME_LOG, rewritten in
// place, for program_bench to read from outside.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// The symbols of the wrap: the mangled name of computeFrame() with a prefix.
extern "C" void __real__Z12computeFramev();
extern "C" Bool __real_XShmPutImage(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned, unsigned, Bool);
extern "C" int __real_XPutImage(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned, unsigned);

namespace {

uint64_t frames = 0;
uint64_t pixelsPut = 0;
uint64_t putRequests = 0; // the requests that put them
uint64_t nextWrite = 0;
int logFile = -2;

uint64_t nowMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

} // namespace

extern "C" void __wrap__Z12computeFramev() {
    __real__Z12computeFramev();
    ++frames;
    const uint64_t now = nowMicros();
    if (now < nextWrite) return;
    nextWrite = now + 100000;
    if (logFile == -2) {
        const char *path = std::getenv("PARTICLES_FRAME_LOG");
        logFile = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    if (logFile < 0) return;
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%20llu %20llu %20llu %20llu\n",
                                static_cast<unsigned long long>(frames), static_cast<unsigned long long>(now),
                                static_cast<unsigned long long>(pixelsPut), static_cast<unsigned long long>(putRequests));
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
