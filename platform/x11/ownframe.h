// The layer's own frame, drawn where no window manager runs (ownframe.cpp).
// Internals of the layer over X11; nothing here is API.
//
// Frames. A captioned top-level (WS_CAPTION) gets its caption and close box
// from the window manager when one runs; without one the layer draws them
// itself (ownframe.cpp): the record's `ownFrame` then holds the widths of that
// non-client area, the X window covers frame and client, and the client
// area, where children sit, starts at (ownFrame.left, ownFrame.top). When a
// window manager arrives or goes away later (the owner of WM_Sn changes),
// the frame is taken away or put back around the client area where it is.
#pragma once

#include "text.h"
#include "window.h"

namespace w32x {

constexpr int FRAME_BORDER = 3;   // SM_CXDLGFRAME
constexpr int CAPTION_HEIGHT = 19; // SM_CYCAPTION at 96 dpi
// The caption's height at the font's resolution: it holds the caption font.
inline int captionHeight() { return scaleToDpi(CAPTION_HEIGHT); }
constexpr LRESULT HIT_BORDER = 18;    // HTBORDER
constexpr LRESULT HIT_CLOSE_BOX = 20; // HTCLOSE
// Whether a window manager runs: one owns WM_Sn, or some client redirects
// the root's children, as window managers do.
bool windowManagerRunning();
// Gives every captioned top-level the frame that fits whether a window
// manager owns WM_Sn now: ours when none does, none under one. The client
// area keeps its size and its place on the screen. Called when the owner
// of WM_Sn changes.
void followWindowManager();
// The widths of the frame the layer draws for a top-level of this style.
RECT ownFrameFor(DWORD style, bool windowManager);
// The close box, in window coordinates.
RECT closeBoxRect(int width, const RECT &frame);
// HTCAPTION, HIT_CLOSE_BOX, HTCLIENT, HIT_BORDER or HTNOWHERE for a point in
// window coordinates of a window this size with this frame.
LRESULT hitTestFrame(int width, int height, const RECT &frame, POINT p);
void paintFrame(WindowRecord *w);
// DefWindowProcA's part for presses on the close box and the release after
// them; the close box acts on a release on it, as a button does.
void onCloseBoxPress(WindowRecord *w);
void onCloseBoxRelease(WindowRecord *w, bool onTheBox);

} // namespace w32x
