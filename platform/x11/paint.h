// Drawing the layer's own windows (paint.cpp). Internals of the layer
// over X11; nothing here is API.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "text.h"
#include "window.h"

// Xft's drawing record, by its tag.
struct _XftDraw;

namespace w32x {

enum : uint32_t { // 0xRRGGBB
    FACE_COLOUR = 0xD4D0C8,
    HIGHLIGHT_COLOUR = 0xFFFFFF,
    SHADOW_COLOUR = 0x808080,
    DARK_SHADOW_COLOUR = 0x404040,
    TEXT_COLOUR = 0x000000,
    CAPTION_COLOUR = 0x0A246A,
    CAPTION_TEXT_COLOUR = 0xFFFFFF,
};
unsigned long pixelOf(uint32_t rgb);
// Drops what pixelOf asked of the server; closeDisplay calls it.
void forgetColours();

// An off-screen picture of a whole X window, put on the window at the end,
// so that a repaint never shows half-drawn states.
struct Canvas {
    ::Window target = 0;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    ::_XftDraw *draw = nullptr;
    int width = 0, height = 0;
};
bool beginCanvas(Canvas &canvas, const WindowRecord *w);
// The same for an X window of the layer's that has no record, of this size.
bool beginCanvas(Canvas &canvas, ::Window target, int width, int height);
void endCanvas(Canvas &canvas);
void fillRect(Canvas &canvas, const RECT &r, uint32_t rgb);
// A two-pixel 3D edge just inside `r`: raised (light top-left) or sunken.
void drawEdge(Canvas &canvas, const RECT &r, bool raised);
// An etched line frame, as group boxes have.
void drawEtchedFrame(Canvas &canvas, const RECT &r);
void fillCircle(Canvas &canvas, int left, int top, int diameter, uint32_t rgb);
void drawLine(Canvas &canvas, int x1, int y1, int x2, int y2, int width, uint32_t rgb);
// Text with its top at `top`, clipped to `clip`.
void drawText(Canvas &canvas, const DialogFont *font, int x, int top, const std::string &text, uint32_t rgb,
              const RECT &clip);

} // namespace w32x
