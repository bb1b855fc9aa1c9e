// The frame-rate readout: a child X window over the picture's corner, so that
// the picture's puts, which the server clips to what the child leaves
// visible, and the readout never draw over each other.
#include <cstdio>
#include <ctime>
#include <string>

#include "display.h"
#include "paint.h"
#include "readout.h"
#include "text.h"

namespace w32x {
namespace {

constexpr int MARGIN = 4, PADDING = 3;
constexpr int64_t SECOND = 1000000000;
constexpr uint32_t BACKGROUND = 0x000000, FOREGROUND = 0xFFFF00;

bool enabled = false;
::Window readout = 0, parent = 0;
int width = 0, height = 0;
int64_t since = 0, cpuSince = 0; // nanoseconds: monotonic, and of the process's CPU
long frames = 0;
std::string text;

int64_t nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<int64_t>(t.tv_sec) * SECOND + t.tv_nsec;
}

void draw() {
    const DialogFont *font = dialogFont(8);
    const int w = textWidth(font, text) + 2 * PADDING, h = font->height + 2 * PADDING;
    if (w != width || h != height) {
        width = w;
        height = h;
        XResizeWindow(display, readout, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    Canvas canvas;
    if (!beginCanvas(canvas, readout, width, height)) return;
    fillRect(canvas, {0, 0, width, height}, BACKGROUND);
    drawText(canvas, font, PADDING, PADDING, text, FOREGROUND, {0, 0, width, height});
    endCanvas(canvas);
}

} // namespace

void showFrameRate() { enabled = true; }

void countFrame(WindowRecord *w) {
    if (!enabled || !w->xWindow || !isTopLevel(w) || w->owner) return;
    ++frames;
    const int64_t now = nanoseconds(CLOCK_MONOTONIC);
    if (parent != w->xWindow) {
        // A new X window for the picture (made anew at its place, or the
        // first): the readout goes with it; the old one went with its parent.
        parent = w->xWindow;
        // Its size and mapping are its own even where the parent is another
        // program's that redirects its children's (override-redirect).
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = pixelOf(BACKGROUND);
        attributes.event_mask = StructureNotifyMask;
        readout = XCreateWindow(display, parent, MARGIN, MARGIN, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(display, readout);
        width = height = 0;
        if (!since) {
            since = now;
            cpuSince = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
            frames = 0;
            text = "-- fps";
        }
        draw();
    }
    if (now - since < SECOND) return;
    const int64_t cpu = nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    char line[64];
    std::snprintf(line, sizeof line, "%.1f fps, %.0f%% CPU", static_cast<double>(frames) * SECOND / (now - since),
                  100.0 * static_cast<double>(cpu - cpuSince) / static_cast<double>(now - since));
    text = line;
    since = now;
    cpuSince = cpu;
    frames = 0;
    draw();
}

bool followReadout(const XEvent &event) {
    if (!readout || event.type != DestroyNotify || event.xdestroywindow.window != readout) return false;
    readout = 0;
    parent = 0;
    return true;
}

} // namespace w32x
