// The screen as the layer sees it (metrics.cpp). Internals of the layer
// over X11; nothing here is API.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "../win32_subset.h"

namespace w32x {

extern POINT screenOrigin; // root position of the Win32 screen's (0,0)

// The monitor flagged primary, else the first, else the whole screen.
RECT choosePrimaryMonitor(const XRRMonitorInfo *monitors, int count, int screenWidth, int screenHeight);
// The same, asked of the server; in root coordinates.
RECT primaryMonitor();

} // namespace w32x
