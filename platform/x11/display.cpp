// The connection to the X server: opening it, its atoms and extensions, the
// handlers for a lost connection and for X errors, and the scoped trap for
// expected X errors.
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls.h"
#include "display.h"
#include "metrics.h"
#include "paint.h"
#include "surface.h"
#include "sys.h"
#include "text.h"
#include "window.h"

namespace w32x {

Display *display = nullptr;
int screen = 0;
::Window root = 0;
Visual *visual = nullptr;
int depth = 0;
Colormap colormap = 0;
bool haveShape = false;
int shmCompletionType = -1;
int fixesEventBase = -1;
Atoms atoms = {};

namespace {

int onIoError(Display *) { exitWithError(1, "lost the connection to the X display"); }

// Any window may be destroyed by another client at any moment, ours, a lent
// one or its children, with our requests for it on the way: the errors they
// meet are the news that it went, which its DestroyNotify (or the lent
// window's check) acts on, and the program goes on. What says the server
// cannot serve us at all ends the program with one line.
int onError(Display *d, XErrorEvent *e) {
    switch (e->error_code) {
    case BadAlloc:
    case BadImplementation:
    case BadIDChoice:
    case BadLength:
    case BadRequest: {
        char text[128] = "";
        XGetErrorText(d, e->error_code, text, sizeof text);
        exitWithError(1, ("the X server refused request " + std::to_string(e->request_code) + "." +
                          std::to_string(e->minor_code) + ": " + text)
                             .c_str());
    }
    default:
        return 0;
    }
}

int trappedError = 0;
XErrorHandler previousHandler = nullptr;

int trapError(Display *, XErrorEvent *event) {
    if (!trappedError) trappedError = event->error_code;
    return 0;
}

} // namespace

bool openDisplay(const char *name) {
    XSetIOErrorHandler(onIoError);
    display = XOpenDisplay(name);
    if (!display) return false;
    XSetErrorHandler(onError);
    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    colormap = DefaultColormap(display, screen);

    // A window manager owns the selection WM_Sn of the screen it manages
    // while it runs; its owner's changes tell the layer when one arrives or
    // goes away (ownframe.cpp follows them).
    const std::string selection = "WM_S" + std::to_string(screen);
    const char *names[] = {"WM_PROTOCOLS",      "WM_DELETE_WINDOW", "_MOTIF_WM_HINTS", "_NET_WM_NAME",
                           "_NET_WM_ICON_NAME", "_NET_WM_ICON",     "_NET_WM_PID",     "UTF8_STRING",
                           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE",
                           "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_USER_TIME",
                           "_NET_ACTIVE_WINDOW", selection.c_str()};
    constexpr int COUNT = sizeof names / sizeof names[0];
    Atom values[COUNT];
    XInternAtoms(display, const_cast<char **>(names), COUNT, False, values);
    atoms = {values[0],  values[1],  values[2],  values[3],  values[4],  values[5],  values[6], values[7],
             values[8],  values[9],  values[10], values[11], values[12], values[13], values[14],
             values[15]};
    registerControlClasses();

    int eventBase = 0, errorBase = 0;
    haveShape = XShapeQueryExtension(display, &eventBase, &errorBase);
    // RENDER's per-connection record before Xft's: XCloseDisplay runs the
    // newest close hook first, and Xft's still frees glyphs through RENDER.
    // The other way round RENDER forgets the connection first, the freeing
    // makes it a new record that outlives the connection, and the next
    // connection at the same address inherits it.
    XRenderQueryExtension(display, &eventBase, &errorBase);
    shmCompletionType = XShmQueryExtension(display) ? XShmGetEventBase(display) + ShmCompletion : -1;

    // Without XFIXES a frame stays as it was chosen when its window was made.
    fixesEventBase = -1;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        fixesEventBase = eventBase;
        XFixesSelectSelectionInput(display, root, atoms.wmSelection,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }

    watchScreen();
    return true;
}

std::string undrawableScreen() {
    int bitsPerPixel = 0, count = 0;
    if (XPixmapFormatValues *formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth) bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    // The picture and the dialog are drawn in TrueColor pixels of 32 bits
    // (depth 24) or 16 bits (depth 16, 565, or 15, 555).
    if (visual->c_class == TrueColor && ((depth >= 24 && bitsPerPixel == 32) || bitsPerPixel == 16)) return {};
    const char *kind = visual->c_class == TrueColor     ? "TrueColor"
                       : visual->c_class == DirectColor ? "DirectColor"
                       : visual->c_class == PseudoColor ? "PseudoColor"
                       : visual->c_class == StaticColor ? "StaticColor"
                       : visual->c_class == GrayScale   ? "GrayScale"
                                                        : "StaticGray";
    return "depth " + std::to_string(depth) + ", " + std::to_string(bitsPerPixel) + " bits per pixel, " + kind;
}

void closeDisplay() {
    if (!display) return;
    std::vector<HWND> topLevels;
    for (WindowRecord *w : allWindows())
        if (isTopLevel(w)) topLevels.push_back(w->handle());
    for (HWND h : topLevels) DestroyWindow(h);
    closeFonts();
    forgetColours();
    XCloseDisplay(display);
    display = nullptr;
}

void beginErrorTrap() {
    XSync(display, False);
    trappedError = 0;
    previousHandler = XSetErrorHandler(trapError);
}

int endErrorTrap() {
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    return trappedError;
}

} // namespace w32x
