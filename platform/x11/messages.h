// The message queue (messages.cpp): posted messages wait here until
// PeekMessageA takes them, stamped with the time and the pointer's last
// position; a window's are dropped with it. Internals of the layer over X11;
// nothing here is API. Sent messages call the procedure at once
// (sendMessage, window.h).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>

#include "../win32_subset.h"

namespace w32x {

std::deque<MSG> &queue();
void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops the queued messages of a window being destroyed, and its drag.
void forgetWindow(HWND window);

// Server time of the newest button or key event, CurrentTime before any.
extern Time lastInputTime;
// Screen coordinates of the last pointer event.
extern POINT lastPointer;

// The caption drag in progress (events.cpp starts, follows and ends it).
struct Drag {
    HWND window = nullptr;
    POINT pointerStart = {};
    POINT windowStart = {};
};
extern Drag drag;

inline int xFromLParam(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int yFromLParam(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

} // namespace w32x
