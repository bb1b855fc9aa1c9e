// Messages and the X events they come from (events.cpp). Internals of the layer
// over X11; nothing here is API.
//
// Messages. postMessage() queues, sendMessage() calls the procedure at once.
// PeekMessageA translates waiting X events one at a time, stopping as soon as
// one produces a message, so input is handled in the order it came. A left
// press on HTCAPTION starts the caption drag (DefWindowProcA), which follows
// the pointer without a modal loop, so frames go on while dragging.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "window.h"

namespace w32x {

LRESULT sendMessage(WindowRecord *w, UINT message, WPARAM wParam, LPARAM lParam);
void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Translates one waiting X event; false when none waits. Never blocks.
bool pumpOneEvent();
void translateEvent(XEvent &event);
// Server time of the newest button or key event, CurrentTime before any.
extern Time lastInputTime;
// Drops queued messages and drag state of a window being destroyed.
void forgetWindow(WindowRecord *w);
// Starts the caption drag of a top-level from the press at this screen point,
// if the left button is still down.
void beginDrag(WindowRecord *w, POINT pressedAt);

inline int xFromLParam(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int yFromLParam(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

} // namespace w32x
