// What the program asks of the X11 layer beyond plain Win32: how it was
// started, and where and how to draw. None of it exists on Windows, where
// the program takes no command line of its own; win32.h brings it in with
// the Win32 API. Implemented in x11/entry.cpp, beside the main() that starts
// the program.
#pragma once

#ifndef _WIN32
#include <string>

#include "win32_subset.h"

// The arguments main() received: the program reads its command line here.
char *const *GetArgumentsA(int *count);

// Connects to the display ($DISPLAY) and checks that the layer can draw on
// its screen; when it cannot, the program ends with status 1 and one line
// saying why. Every other call of the layer needs it made first.
void ConnectDisplay();

// From now on SIGTERM and SIGINT close the main window, which ends the
// program as a close does: for a picture in another program's window,
// which that program ends with a signal. Made as early as possible, so a
// signal sent right after the start is not lost.
void CloseOnSignals();

// The monitors of the screen, in the order of xrandr --listmonitors.
int MonitorCount();
// The picture on monitor `index` (below MonitorCount()) instead of the
// primary one: the screen's metrics become that monitor's.
void UseMonitor(int index);

// Draws into another program's window instead of making one: the window with
// this X ID, or (0) the desktop's, its virtual root if it names one. Its size
// becomes the screen's, and its going away ends the program. Empty when it
// can be used, otherwise why not.
std::string LendWindow(unsigned long window);
// The refresh rate of the monitor that shows the middle of the lent window,
// 60 where it cannot be known.
UINT LentWindowRefreshRate();

// Frames a second and CPU in a corner of the picture, once a second.
void ShowFrameRate();
#endif
