// The window's back images and their way to the server: two shared-memory
// images through XShm, used in turn and given back by completion events, when
// the server can attach our memory; else one image sent with XPutImage.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "display.h"
#include "stretch.h"
#include "surface.h"
#include "sys.h"
#include "window.h"

// Xlib's hook for converting events off the wire (Xlibint.h, whose types
// clash with the Win32 names, declares it the same way).
struct _xEvent;
extern "C" Bool (*XESetWireToEvent(Display *, int, Bool (*)(Display *, XEvent *, _xEvent *)))(Display *, XEvent *,
                                                                                             _xEvent *);

namespace w32x {
namespace {

BlitPath path = BlitPath::none;

bool attachShm(XImage *&image, XShmSegmentInfo &segment, int width, int height) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    segment.shmaddr = segment.shmid >= 0 ? static_cast<char *>(shmat(segment.shmid, nullptr, 0)) : nullptr;
    if (segment.shmaddr == reinterpret_cast<char *>(-1)) segment.shmaddr = nullptr;
    bool attached = false;
    if (segment.shmaddr) {
        image->data = segment.shmaddr;
        segment.readOnly = False;
        // A remote server, or one in another IPC namespace, refuses the attach.
        beginErrorTrap();
        const Status status = XShmAttach(display, &segment);
        attached = endErrorTrap() == 0 && status;
    }
    if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr); // goes when both sides detach
    if (!attached) {
        if (segment.shmaddr) shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = {};
    }
    return attached;
}

void detachShm(XImage *&image, XShmSegmentInfo &segment) {
    XShmDetach(display, &segment);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
    segment = {};
}

// Whether the server reads the memory we share. A remote server, or one in
// another IPC namespace, refuses the attach, or finds some other segment
// under our segment's id: a pixel put from our memory must come back.
bool serverSharesMemory() {
    XImage *image = nullptr;
    XShmSegmentInfo segment{};
    if (!attachShm(image, segment, 1, 1)) return false;
    const unsigned long masks = visual->red_mask | visual->green_mask | visual->blue_mask;
    const unsigned long probe = 0x5AC3A5ul & masks;
    XPutPixel(image, 0, 0, probe);
    const Pixmap pixmap = XCreatePixmap(display, root, 1, 1, static_cast<unsigned>(depth));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XShmPutImage(display, pixmap, gc, image, 0, 0, 0, 0, 1, 1, False);
    XImage *back = XGetImage(display, pixmap, 0, 0, 1, 1, AllPlanes, ZPixmap);
    const bool same = back && (XGetPixel(back, 0, 0) & masks) == probe;
    if (back) XDestroyImage(back);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    detachShm(image, segment);
    return same;
}

XImage *plainImage(int width, int height) {
    XImage *image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image) image->data = static_cast<char *>(std::calloc(static_cast<size_t>(image->bytes_per_line), height));
    return image;
}

Bool isCompletionOf(Display *, XEvent *event, XPointer segment) {
    return event->type == shmCompletionType &&
           reinterpret_cast<XShmCompletionEvent *>(event)->shmseg == reinterpret_cast<XShmSegmentInfo *>(segment)->shmseg;
}

// Exposures, seen as Xlib reads them: the window lost what it showed, so the
// next put brings the whole picture back. Only bookkeeping here, no requests.
Bool (*readExpose)(Display *, XEvent *, _xEvent *) = nullptr;

Bool onExposeRead(Display *d, XEvent *event, _xEvent *wire) {
    const Bool queued = readExpose(d, event, wire);
    if (queued && event->type == Expose)
        if (WindowRecord *w = findWindowByX(event->xexpose.window)) markAllChanged(w->surface.shown);
    return queued;
}

// Once per connection: a connection that already has the hook gives it back.
void watchExposures() {
    const auto previous = XESetWireToEvent(display, Expose, onExposeRead);
    if (previous != onExposeRead) readExpose = previous;
}

} // namespace

BlitPath blitPath() { return path; }

void outOfMemoryFor(int width, int height) {
    exitWithError(0xFFFFFFFF,
                  ("out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture").c_str());
}

void waitUntilFree(Surface &s, int i) {
    if (!s.inFlight[i]) return;
    XEvent event;
    const auto completion = [&] {
        return XCheckIfEvent(display, &event, isCompletionOf, reinterpret_cast<XPointer>(&s.segments[i]));
    };
    // The server sends the completion as it handles the put, so once it has
    // answered a round trip the completion is in the queue, or the put
    // failed (its window went away meanwhile) and none will come.
    if (!completion()) {
        XSync(display, False);
        completion();
    }
    s.inFlight[i] = false;
}

bool ensureSurface(WindowRecord *w) {
    Surface &s = w->surface;
    const int width = std::max<int>(1, w->xBounds.right - w->xBounds.left);
    const int height = std::max<int>(1, w->xBounds.bottom - w->xBounds.top);
    if (s.images[0] && s.width == width && s.height == height) return true;
    destroySurface(s);
    watchExposures();
    if (path == BlitPath::none)
        path = shmCompletionType >= 0 && serverSharesMemory() ? BlitPath::shm : BlitPath::putImage;
    if (path == BlitPath::shm) {
        s.shm = true;
        if (!attachShm(s.images[0], s.segments[0], width, height) ||
            !attachShm(s.images[1], s.segments[1], width, height)) {
            destroySurface(s); // detaches whichever image was attached
            path = BlitPath::putImage;
            // Shared memory worked for smaller pictures: the system's limits
            // (of shared memory, or of the process's address space) say no.
            std::fprintf(stderr,
                         "particles: cannot share memory with the X server for a %dx%d picture; "
                         "sending every picture with XPutImage from now on\n",
                         width, height);
        }
    }
    if (!s.shm) {
        s.images[0] = plainImage(width, height);
        if (!s.images[0] || !s.images[0]->data) {
            destroySurface(s);
            // Without an image nothing can be drawn: the program ends as a
            // work block it cannot allocate ends it.
            outOfMemoryFor(width, height);
        }
    }
    const int bitsPerPixel = s.images[0]->bits_per_pixel;
    if (bitsPerPixel != 32 && bitsPerPixel != 16) {
        destroySurface(s);
        return false;
    }
    if (bitsPerPixel == 16) {
        try {
            for (int i = 0; i < (s.shm ? 2 : 1); ++i) s.wide[i].assign(static_cast<size_t>(width) * height, 0);
        } catch (const std::bad_alloc &) {
            outOfMemoryFor(width, height);
        }
    }
    s.width = width;
    s.height = height;
    s.current = 0;
    return true;
}

void destroySurface(Surface &s) {
    for (int i = 0; i < 2; ++i) {
        if (!s.images[i]) continue;
        if (s.shm) {
            waitUntilFree(s, i);
            detachShm(s.images[i], s.segments[i]);
        } else {
            XDestroyImage(s.images[i]); // with its pixels
        }
    }
    s = Surface{};
}

void putChanges(WindowRecord *w) {
    Surface &s = w->surface;
    if (!s.images[0]) return;
    takeChangedRects(s.shown, s.current, s.rects);
    if (s.rects.empty()) return;
    if (!s.wide[s.current].empty()) {
        XImage *image = s.images[s.current];
        const uint32_t *from = s.wide[s.current].data();
        for (const RECT &r : s.rects)
            for (int y = r.top; y < r.bottom; ++y) {
                auto *row = reinterpret_cast<uint16_t *>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
                const uint32_t *source = from + static_cast<size_t>(y) * s.width;
                for (int x = r.left; x < r.right; ++x) row[x] = static_cast<uint16_t>(source[x]);
            }
    }
    GC gc = DefaultGC(display, screen);
    for (size_t i = 0; i < s.rects.size(); ++i) {
        const RECT &r = s.rects[i];
        const auto width = static_cast<unsigned>(r.right - r.left), height = static_cast<unsigned>(r.bottom - r.top);
        if (s.shm) {
            // Requests are handled in order: the last one's completion frees the image.
            const bool last = i + 1 == s.rects.size();
            XShmPutImage(display, w->xWindow, gc, s.images[s.current], r.left, r.top, r.left, r.top, width, height,
                         last ? True : False);
        } else {
            XPutImage(display, w->xWindow, gc, s.images[0], r.left, r.top, r.left, r.top, width, height);
        }
    }
    if (s.shm) {
        s.inFlight[s.current] = true;
        s.current ^= 1;
    }
    // No flush: the main loop's next PeekMessageA sends the requests on its
    // way to reading events (XPending), so no system call is added here.
}

void onShmCompletion(const XEvent &event) {
    const auto &done = reinterpret_cast<const XShmCompletionEvent &>(event);
    for (WindowRecord *w : allWindows())
        for (int i = 0; i < 2; ++i)
            if (w->surface.shm && w->surface.images[i] && w->surface.segments[i].shmseg == done.shmseg)
                w->surface.inFlight[i] = false;
}

} // namespace w32x
