// Drawing into a window of another program: the screensaver's, one named by
// its ID, or the desktop's root (see lent.h).
#include <X11/Xatom.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "display.h"
#include "lent.h"
#include "metrics.h"

namespace w32x {

::Window lentWindow = 0;

namespace {

int width = 0, height = 0;
WindowRecord *borrower = nullptr;
bool gone = false;
XErrorHandler nextHandler = nullptr;
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t signalled = 0;

// The lent window may go away at any time, with our requests for it on the
// way: their errors are the news that it went, not faults.
int onError(Display *d, XErrorEvent *e) {
    if (lentWindow && e->resourceid == lentWindow &&
        (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)) {
        gone = true;
        return 0;
    }
    return nextHandler ? nextHandler(d, e) : 0;
}

void onSignal(int) {
    signalled = 1;
    const char byte = 1;
    if (write(wakePipe[1], &byte, 1) < 0) { /* the pipe is full: a wake-up is already waiting */ }
}

void loseLentWindow() {
    if (!borrower) return;
    WindowRecord *w = borrower;
    borrower = nullptr;
    w->xWindow = 0; // nothing more is asked of it
    DestroyWindow(w->handle());
}

} // namespace

::Window virtualRoot() {
    const Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
    ::Window rootReturn = 0, parent = 0, *children = nullptr, found = root;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == root; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                   &after, &data) == Success &&
                type == XA_WINDOW && format == 32 && items == 1)
                found = *reinterpret_cast<::Window *>(data);
            if (data) XFree(data);
        }
        if (children) XFree(children);
    }
    return found;
}

std::string lendWindow(::Window window) {
    XWindowAttributes a{};
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    beginErrorTrap();
    const Status got = XGetWindowAttributes(display, window, &a);
    if (endErrorTrap() != 0 || !got) return std::string("there is no window ") + id;
    // Any visual whose pixels are laid out as the screen's default's takes
    // the same images (a toolkit's preview pane often has another).
    const Visual *v = a.visual;
    if (a.depth != depth || !v || v->c_class != visual->c_class || v->red_mask != visual->red_mask ||
        v->green_mask != visual->green_mask || v->blue_mask != visual->blue_mask)
        return std::string("window ") + id + " is not of the screen's depth and pixel format";
    lentWindow = window;
    width = a.width;
    height = a.height;
    // From here on, an error about the window is the news that it went,
    // should it go before its DestroyNotify was asked for.
    nextHandler = XSetErrorHandler(onError);
    // Exposures and changes of size; other programs may listen as well.
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    return {};
}

int lentWidth() { return width; }
int lentHeight() { return height; }

void borrowLentWindow(WindowRecord *w) {
    borrower = w;
    w->borrowed = true;
    w->xWindow = lentWindow;
    w->xParent = 0;
    w->xBounds = {0, 0, width, height};
}

void checkLentWindow() {
    if (!gone) return;
    gone = false;
    loseLentWindow();
}

bool followLentWindow(const XEvent &event) {
    if (!lentWindow) return false;
    if (event.xany.window != lentWindow) return false;
    if (event.type == DestroyNotify && event.xdestroywindow.window == lentWindow) {
        loseLentWindow();
        lentWindow = 0;
        return true;
    }
    if (event.type != ConfigureNotify || event.xconfigure.window != lentWindow) return false;
    if (event.xconfigure.width == width && event.xconfigure.height == height) return true;
    width = event.xconfigure.width;
    height = event.xconfigure.height;
    tellDisplayChange(width, height);
    return true;
}

void closeOnSignals() {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action{};
    action.sa_handler = onSignal;
    // Start-up's system calls (connecting to the server) carry on; the
    // loop's wait is woken by the pipe.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int signalDescriptor() { return wakePipe[0]; }

bool takeSignal() {
    if (!signalled) return false;
    signalled = 0;
    char drain[64];
    while (read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    return true;
}

} // namespace w32x
