// The layer's connection to the X server (display.cpp). Internals of the layer
// over X11; nothing here is API.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace w32x {

extern Display *display;
extern int screen;
extern ::Window root;
extern Visual *visual;
extern int depth;
extern Colormap colormap;
extern bool haveShape;        // XShape usable
extern int shmCompletionType; // event type of XShm completions, -1 without XShm
extern int fixesEventBase;    // first event of XFIXES, -1 without it

struct Atoms {
    Atom wmProtocols, wmDeleteWindow;
    Atom motifWmHints;
    Atom netWmName, netWmIconName, netWmIcon, netWmPid, utf8String;
    Atom netWmWindowType, netWmWindowTypeDialog;
    Atom netWmState, netWmStateSkipTaskbar, netWmStateSkipPager;
    Atom netWmUserTime, netActiveWindow;
    Atom wmSelection; // WM_Sn of our screen, owned by its window manager
};
extern Atoms atoms;

// Opens the display (nullptr: $DISPLAY) and installs the handlers: a lost
// connection, or an error that says the server cannot serve the program,
// ends the process with one line on stderr; an error about a resource that
// is not there (a window another client destroyed) is let pass.
bool openDisplay(const char *name);
// Destroys every window and disconnects; for tests that reopen.
void closeDisplay();
// Empty when the layer can draw on the screen's default visual; otherwise
// what the screen is, for the one line the program prints before it ends.
std::string undrawableScreen();

// Brackets one request that may fail: other errors keep the default handler.
// endErrorTrap() waits for the server and returns the X error code, 0 if none.
void beginErrorTrap();
int endErrorTrap();

} // namespace w32x
