// server_zoom_bench: at 2x and 4x, who should zoom a paced picture? Today
// the program converts each 8-bit frame into 32-bit pixels at the zoom and
// puts them through shared memory ("put"); the X server could instead take
// the frame at 1x and zoom it itself, with XRender's nearest filter on a
// picture of the image's size ("render"). Each way runs at 60 frames a
// second on its own Xvfb of 1920x1080, converting with the layer's own
// stretch (stretchDib8, into the shared image, around the cache) and
// putting a rectangle of the picture that is `share` percent of its area,
// as a frame whose changes cover that much would; the counters are the CPU
// per frame of this process (converting and sending) and of the server.
//
//   server_zoom_bench [--frames N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/stretch.h"
#include "process_cpu.h"
#include "xtest_support.h"

namespace {

constexpr int SCREEN_WIDTH = 1920, SCREEN_HEIGHT = 1080;
int frames = 240;

// A shared image of this size, attached; null where the server cannot.
XImage *sharedImage(Display *d, XShmSegmentInfo &segment, int width, int height) {
    Visual *visual = DefaultVisual(d, DefaultScreen(d));
    XImage *image = XShmCreateImage(d, visual, static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))), ZPixmap,
                                    nullptr, &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return nullptr;
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char *>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(d, &segment);
    XSync(d, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    return image;
}

void releaseImage(Display *d, XImage *image, XShmSegmentInfo &segment) {
    XShmDetach(d, &segment);
    XSync(d, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
}

void measure(benchmark::State &state, bool render) {
    const int shift = static_cast<int>(state.range(0)), share = static_cast<int>(state.range(1));
    const int zoom = 1 << shift, width = SCREEN_WIDTH >> shift, height = SCREEN_HEIGHT >> shift;
    xtest::Server server;
    std::string error;
    if (!xtest::startServer(server, SCREEN_WIDTH, SCREEN_HEIGHT, {}, 0x3A6EA5, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Display *d = XOpenDisplay(server.name.c_str());
    const int screen = DefaultScreen(d);
    Visual *visual = DefaultVisual(d, screen);
    const ::Window window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0);
    XMapWindow(d, window);
    XSync(d, False);
    const GC gc = DefaultGC(d, screen);

    // The part of the picture a frame changes: a centred rectangle.
    const double side = std::sqrt(share / 100.0);
    const int partWidth = std::max(1, static_cast<int>(width * side));
    const int partHeight = std::max(1, static_cast<int>(height * side));
    const int left = (width - partWidth) / 2, top = (height - partHeight) / 2;

    XShmSegmentInfo segment{};
    XImage *image = render ? sharedImage(d, segment, width, height)
                           : sharedImage(d, segment, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!image) {
        state.SkipWithError("no shared memory with the server");
        XCloseDisplay(d);
        xtest::stopServer(server);
        return;
    }
    Pixmap pixmap = 0;
    Picture from = 0, to = 0;
    if (render) {
        pixmap = XCreatePixmap(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               static_cast<unsigned>(DefaultDepth(d, screen)));
        XRenderPictFormat *format = XRenderFindVisualFormat(d, visual);
        from = XRenderCreatePicture(d, pixmap, format, 0, nullptr);
        to = XRenderCreatePicture(d, window, format, 0, nullptr);
        XTransform scale = {{{XDoubleToFixed(1.0 / zoom), 0, 0},
                             {0, XDoubleToFixed(1.0 / zoom), 0},
                             {0, 0, XDoubleToFixed(1)}}};
        XRenderSetPictureTransform(d, from, &scale);
        XRenderSetPictureFilter(d, from, const_cast<char *>(FilterNearest), nullptr, 0);
    }
    // Two 8-bit frames in turn, each other than the one before.
    std::vector<uint8_t> dibs[2];
    for (int k = 0; k < 2; ++k) {
        dibs[k].resize(static_cast<size_t>(w32x::dibStride(width, 8)) * height);
        for (size_t i = 0; i < dibs[k].size(); ++i) dibs[k][i] = static_cast<uint8_t>(i * 7 + k * 101);
    }
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = static_cast<uint32_t>(i * 0x010203);
    const w32x::Pixels32 target{reinterpret_cast<uint32_t *>(image->data), image->width, image->height,
                                image->bytes_per_line / 4};

    double own = 0, serverCpu = 0;
    for (auto _ : state) {
        const double own0 = bench::ownCpuMicros(), server0 = bench::processCpuMicros(server.process.pid);
        for (int frame = 0; frame < frames; ++frame) {
            const std::vector<uint8_t> &dib = dibs[frame % 2];
            const auto start = std::chrono::steady_clock::now();
            // DIB rows are bottom-up: the part's source starts at its bottom row.
            const int ySrc = height - top - partHeight;
            RECT touched{};
            if (render) {
                w32x::stretchDib8(dib.data(), width, height, colours, left, ySrc, partWidth, partHeight, left, top,
                                  partWidth, partHeight, target, &touched, true);
                XShmPutImage(d, pixmap, gc, image, left, top, left, top, static_cast<unsigned>(partWidth),
                             static_cast<unsigned>(partHeight), False);
                XRenderComposite(d, PictOpSrc, from, None, to, left * zoom, top * zoom, 0, 0, left * zoom, top * zoom,
                                 static_cast<unsigned>(partWidth * zoom), static_cast<unsigned>(partHeight * zoom));
            } else {
                w32x::stretchDib8(dib.data(), width, height, colours, left, ySrc, partWidth, partHeight, left * zoom,
                                  top * zoom, partWidth * zoom, partHeight * zoom, target, &touched, true);
                XShmPutImage(d, window, gc, image, left * zoom, top * zoom, left * zoom, top * zoom,
                             static_cast<unsigned>(partWidth * zoom), static_cast<unsigned>(partHeight * zoom), False);
            }
            // The server done before the image is written again, as the
            // completion event tells the presentation.
            XSync(d, False);
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        }
        own += bench::ownCpuMicros() - own0;
        serverCpu += bench::processCpuMicros(server.process.pid) - server0;
    }
    const double shown = double(frames) * double(state.iterations());
    state.counters["program_us"] = own / shown;
    state.counters["server_us"] = serverCpu / shown;
    state.counters["total_us"] = (own + serverCpu) / shown;

    if (render) {
        XRenderFreePicture(d, from);
        XRenderFreePicture(d, to);
        XFreePixmap(d, pixmap);
    }
    releaseImage(d, image, segment);
    XCloseDisplay(d);
    xtest::stopServer(server);
}

} // namespace

int main(int argc, char **argv) {
    std::vector<char *> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--frames" && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
        else rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    for (const bool render : {false, true})
        benchmark::RegisterBenchmark(render ? "render" : "put", measure, render)
            ->ArgsProduct({{1, 2}, {100, 50, 25}})
            ->ArgNames({"shift", "share"})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
