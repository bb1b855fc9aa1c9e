// Drawing into windows: back images and their puts (surface.cpp, dib.cpp;
// the stretch itself is in stretch.h). Internals of the layer
// over X11; nothing here is API.
//
// Drawing. GetDC hands out the window's one DC. StretchDIBits converts into
// the window's back image (Surface) what that image lacks; ReleaseDC puts
// what changed since the last put to the server: through XShm with two
// images and completion events when the server can attach our segments, else
// with XPutImage from one image. An exposure makes the next put bring back
// the whole picture, since the window keeps no contents of its own. DC coordinates are
// the window's, which are the client area's only for windows without a
// frame of our own; nothing draws DIBs into framed windows. The layer's own
// windows (frames, controls) draw through X and Xft directly (paint.cpp).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

#include "../win32_subset.h"
#include "stretch.h"

namespace w32x {

// The palette of the last StretchDIBits, converted for the visual.
struct PaletteCache {
    bool valid = false;
    DWORD used = 0;
    RGBQUAD entries[256] = {};
    unsigned long masks[3] = {};
    uint32_t colours[256] = {};
};

struct Surface {
    int width = 0, height = 0;
    XImage *images[2] = {};
    XShmSegmentInfo segments[2] = {};
    bool inFlight[2] = {};
    int current = 0;
    bool shm = false;
    ShownCells shown;        // what the window shows and what each image lacks
    PaletteCache palette;
    std::vector<RECT> rects; // the rectangles of one put
    // On a 16-bit screen each image has a 32-bit twin that the stretch draws
    // into; a put packs the rectangles it sends into the image first.
    std::vector<uint32_t> wide[2];
};

struct WindowRecord;
struct DeviceContext {
    WindowRecord *window = nullptr;
    LitHint hint;  // HintLitChunks's, until ReleaseDC
    int pitch = 0; // HintRowPitch's, until ReleaseDC; 0: DIB rows
};

enum class BlitPath { none, shm, putImage };
// How surfaces reach the server; decided when the first one is made.
BlitPath blitPath();
// Back images of the X window's size: two shared ones, else (said once on
// stderr) one sent with XPutImage; false on a screen whose pixels the layer
// does not draw. Without memory for any image the program ends
// (outOfMemoryFor).
bool ensureSurface(WindowRecord *w);
// Ends the program with one line: no memory for a picture of this size.
[[noreturn]] void outOfMemoryFor(int width, int height);
void destroySurface(Surface &surface);
// Waits until the server has read image `i`.
void waitUntilFree(Surface &surface, int i);
// Puts what changed since the last put to the window, from the current
// image, which the next draw then leaves for the other.
void putChanges(WindowRecord *w);
void onShmCompletion(const XEvent &event);

} // namespace w32x
