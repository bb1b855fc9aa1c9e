// The screen as the layer sees it (metrics.cpp). Internals of the layer
// over X11; nothing here is API.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

#include "../win32_subset.h"

namespace w32x {

extern POINT screenOrigin; // root position of the Win32 screen's (0,0)

// The monitor flagged primary; without one, the one that holds the
// screen's corner, else the largest; never one that shows nothing of the
// screen. Without any such monitor, the whole screen.
RECT choosePrimaryMonitor(const XRRMonitorInfo *monitors, int count, int screenWidth, int screenHeight);
// The same, asked of the server; in root coordinates.
RECT primaryMonitor();

// Frames a second of a mode, to the nearest whole one; 0 when its timings
// do not say.
uint32_t refreshRate(const XRRModeInfo &mode);
// The refresh rate of the monitor that shows the middle of this window, as
// RandR's mode of its CRTC says; 60 when it cannot be known.
uint32_t refreshRateAt(::Window window);

// Bits per pixel of the screen's depth, as WM_DISPLAYCHANGE tells them.
int bitsPerPixel();

// The monitors RandR lists, in its order (xrandr --listmonitors).
int monitorCount();
// Monitor `index` of that list stands for the Win32 screen from now on,
// while it is there, instead of the primary one.
void useMonitor(int index);

// Every top-level hears that the screen changed, as Windows sends
// WM_DISPLAYCHANGE, with the Win32 screen's new size; the program lays itself
// out anew there. Returns the top-levels as they were before the messages.
std::vector<HWND> tellDisplayChange(int width, int height);

// Asks for RandR's changes of the screen and takes the screen as it is now
// (screenOrigin, the metrics); once per connection.
void watchScreen();
// For an event of RandR: the screen as it is now. When it changed, every
// top-level gets WM_DISPLAYCHANGE (the new bits per pixel, and the primary
// monitor's size as LOWORD and HIWORD), X windows follow a primary monitor
// that moved, and a shown top-level that is wholly off every monitor is
// moved onto the primary one. False for any other event.
bool followScreenChange(XEvent &event);

} // namespace w32x
