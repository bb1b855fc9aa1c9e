// The X events and the messages they become (events.cpp). Internals of the
// layer over X11; nothing here is API.
//
// PeekMessageA translates waiting X events one at a time, stopping as soon as
// one produces a message, so input is handled in the order it came. A left
// press on HTCAPTION starts the caption drag (DefWindowProcA), which follows
// the pointer without a modal loop, so frames go on while dragging.
#pragma once

#include <X11/Xlib.h>

#include "window.h"

namespace w32x {

// Translates one waiting X event; false when none waits. Never blocks.
bool pumpOneEvent();
void translateEvent(XEvent &event);
// Starts the caption drag of a top-level from the press at this screen point,
// if the left button is still down.
void beginDrag(WindowRecord *w, POINT pressedAt);

} // namespace w32x
