// The frame-rate readout (readout.cpp): frames a second and the share of
// one core the program used over the last second, in a small window of its
// own at the top-left corner of the main window's picture, updated once a
// second. Internals of the layer over X11; nothing here is API.
#pragma once

#include "window.h"

namespace w32x {

// From now on the main window shows the readout.
void showFrameRate();
// One frame put to this window (ReleaseDC): counted when it is the main
// window, and the readout drawn again once a second.
void countFrame(WindowRecord *w);
// For the readout's DestroyNotify (another client destroyed it, or its
// parent): forgotten, and made anew with the next frame. False for any other
// event.
bool followReadout(const XEvent &event);

} // namespace w32x
