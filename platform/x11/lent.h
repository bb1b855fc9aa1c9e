// A window of another program to draw into (lent.cpp): the screensaver's
// window, a window named by its ID, or the desktop's root. Internals of the
// layer over X11; nothing here is API.
//
// While a window is lent, the program's first top-level is that window: its
// size is the Win32 screen's, and its record is `borrowed`, so the layer
// never moves, shapes, maps, names or destroys its X window, and asks it for
// nothing but its exposures and its changes of size. The X window going away
// destroys the record, which ends a program whose main window it is.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "window.h"

namespace w32x {

extern ::Window lentWindow; // 0 when the program makes its own windows

// The window the desktop draws its background into: the one a child of the
// root names with __SWM_VROOT (virtual-root desktops, the screensaver while
// it runs), else the root.
::Window virtualRoot();
// Takes this window to draw into; empty when it can be, else why not.
std::string lendWindow(::Window window);
// The lent window's size, the Win32 screen's while one is lent.
int lentWidth();
int lentHeight();
// Makes `w` the lent window's record: its X window, no requests of its own.
void borrowLentWindow(WindowRecord *w);
// Destroys the lent window's record once an error said the window is gone.
void checkLentWindow();
// For an event of the lent window: its new size told to every top-level
// (WM_DISPLAYCHANGE), or, when it went away, its record destroyed. False for
// any other event.
bool followLentWindow(const XEvent &event);
// While a window is lent, SIGTERM and SIGINT close the main window, which
// ends the program as a close does. The signal wakes a waiting
// MsgWaitForMultipleObjects through this descriptor (-1 before).
void closeOnSignals();
int signalDescriptor();
// True once after a signal: the layer then closes the main window.
bool takeSignal();

} // namespace w32x
