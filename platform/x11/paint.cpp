// Drawing the layer's own windows (frames and controls): colours, an
// off-screen canvas per repaint, 3D edges, circles and text through Xft (or
// the server's core font, where fontconfig finds no face).
#include <X11/Xft/Xft.h>

#include <algorithm>

#include "display.h"
#include "paint.h"
#include "registry.h"
#include "stretch.h"
#include "surface.h"
#include "text.h"
#include "window.h"

namespace w32x {
namespace {

// Xft takes the server's pixel and 16-bit channels side by side. Multiplying by 257 repeats the
// byte, so 0xFF becomes 0xFFFF and 0xD4 becomes 0xD4D4; a shift by 8 would leave white short of
// full.
XftColor xftColour(uint32_t rgb) {
    XftColor c{};
    c.pixel = pixelOf(rgb);
    c.color.red = static_cast<unsigned short>((rgb >> 16 & 0xFF) * 257);
    c.color.green = static_cast<unsigned short>((rgb >> 8 & 0xFF) * 257);
    c.color.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
    c.color.alpha = 0xFFFF;
    return c;
}

void setColour(Canvas &canvas, uint32_t rgb) { XSetForeground(display, canvas.gc, pixelOf(rgb)); }

// Colours the server gave on visuals without fixed masks (colour, pixel),
// asked once each.
struct AllocatedColour {
    uint32_t rgb;
    unsigned long pixel;
};
std::vector<AllocatedColour> &allocatedColours() { return listOf<AllocatedColour>(); }

} // namespace

// On TrueColor and DirectColor visuals the pixel is worked out from the masks without asking the
// server. Elsewhere the list is searched first, so a colour costs a round trip only the first
// time.
unsigned long pixelOf(uint32_t rgb) {
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    if (visual->c_class == TrueColor || visual->c_class == DirectColor)
        return pixelOfRgb(r, g, b, visual->red_mask, visual->green_mask, visual->blue_mask);
    // Other visuals: the nearest colour the server gives.
    for (const auto &[colour, pixel] : allocatedColours())
        if (colour == rgb) return pixel;
    XColor c{};
    c.red = static_cast<unsigned short>(r * 257);
    c.green = static_cast<unsigned short>(g * 257);
    c.blue = static_cast<unsigned short>(b * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    // A refused colour falls back to black, and that answer is remembered too: the colour stays
    // black until forgetColours empties the list.
    const unsigned long pixel = XAllocColor(display, colormap, &c) ? c.pixel : BlackPixel(display, screen);
    allocatedColours().push_back({rgb, pixel});
    return pixel;
}

// Pixels from XAllocColor mean something only in the colormap of the connection that gave them, so
// they must not outlive it.
void forgetColours() { allocatedColours().clear(); }

bool beginCanvas(Canvas &canvas, const WindowRecord *w) {
    return beginCanvas(canvas, w->xWindow, w->xBounds.right - w->xBounds.left, w->xBounds.bottom - w->xBounds.top);
}

// Overwrites `canvas` without freeing what it held, so each successful begin needs its endCanvas
// before the next. A new pixmap's contents are undefined: the caller has to paint the whole area.
bool beginCanvas(Canvas &canvas, ::Window target, int width, int height) {
    canvas = {};
    // X refuses a pixmap with a zero side, so an empty window still gets one pixel.
    canvas.width = std::max<int>(1, width);
    canvas.height = std::max<int>(1, height);
    canvas.target = target;
    canvas.pixmap = XCreatePixmap(display, target, static_cast<unsigned>(canvas.width),
                                  static_cast<unsigned>(canvas.height), static_cast<unsigned>(depth));
    canvas.gc = XCreateGC(display, canvas.pixmap, 0, nullptr);
    canvas.draw = XftDrawCreate(display, canvas.pixmap, visual, colormap);
    return canvas.pixmap != 0;
}

// The copy goes through the canvas's own GC, so a clip left on it would cut the picture. The
// server handles requests in order, which lets the pixmap be freed right after the copy. The reset
// at the end makes a second call return at once.
void endCanvas(Canvas &canvas) {
    if (!canvas.pixmap) return;
    XCopyArea(display, canvas.pixmap, canvas.target, canvas.gc, 0, 0, static_cast<unsigned>(canvas.width),
              static_cast<unsigned>(canvas.height), 0, 0);
    if (canvas.draw) XftDrawDestroy(canvas.draw);
    XFreeGC(display, canvas.gc);
    XFreePixmap(display, canvas.pixmap);
    XFlush(display);
    canvas = {};
}

void fillRect(Canvas &canvas, const RECT &r, uint32_t rgb) {
    // Right and bottom are exclusive: {2, 2, 5, 4} fills 3 by 2 pixels. An inverted rectangle must
    // stop here, as its negative size would turn huge when cast to unsigned.
    if (r.right <= r.left || r.bottom <= r.top) return;
    setColour(canvas, rgb);
    XFillRectangle(display, canvas.pixmap, canvas.gc, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                   static_cast<unsigned>(r.bottom - r.top));
}

void drawEdge(Canvas &canvas, const RECT &r, bool raised) {
    // Outer then inner ring: top-left light and bottom-right dark when raised.
    const uint32_t outerLight = raised ? HIGHLIGHT_COLOUR : SHADOW_COLOUR;
    const uint32_t outerDark = raised ? DARK_SHADOW_COLOUR : HIGHLIGHT_COLOUR;
    const uint32_t innerLight = raised ? FACE_COLOUR : DARK_SHADOW_COLOUR;
    const uint32_t innerDark = raised ? SHADOW_COLOUR : FACE_COLOUR;
    for (int ring = 0; ring < 2; ++ring) {
        const RECT e = {r.left + ring, r.top + ring, r.right - ring, r.bottom - ring};
        // A 3 by 3 rectangle gets the outer ring only, since the inner one would be 1 by 1.
        if (e.right - e.left < 2 || e.bottom - e.top < 2) return;
        const uint32_t light = ring == 0 ? outerLight : innerLight, dark = ring == 0 ? outerDark : innerDark;
        // The light lines stop one pixel short, and the dark ones run the full length, so the
        // top-right and bottom-left corners are dark. For {0, 0, 10, 10} the light top covers x 0
        // to 8 and the dark right column is x 9.
        fillRect(canvas, {e.left, e.top, e.right - 1, e.top + 1}, light);
        fillRect(canvas, {e.left, e.top, e.left + 1, e.bottom - 1}, light);
        fillRect(canvas, {e.left, e.bottom - 1, e.right, e.bottom}, dark);
        fillRect(canvas, {e.right - 1, e.top, e.right, e.bottom}, dark);
    }
}

void drawEtchedFrame(Canvas &canvas, const RECT &r) {
    // A shadow line with a highlight one pixel below and right of it.
    const auto frame = [&](int dx, uint32_t rgb) {
        // Both frames are one pixel smaller than `r`, so the shifted one still ends inside it: a
        // width of 10 gives 0 to 9, then 1 to 10.
        const RECT e = {r.left + dx, r.top + dx, r.right - 1 + dx, r.bottom - 1 + dx};
        fillRect(canvas, {e.left, e.top, e.right, e.top + 1}, rgb);
        fillRect(canvas, {e.left, e.bottom - 1, e.right, e.bottom}, rgb);
        fillRect(canvas, {e.left, e.top, e.left + 1, e.bottom}, rgb);
        fillRect(canvas, {e.right - 1, e.top, e.right, e.bottom}, rgb);
    };
    // Highlight first, so that the shadow wins where the two frames cross.
    frame(1, HIGHLIGHT_COLOUR);
    frame(0, SHADOW_COLOUR);
}

void fillCircle(Canvas &canvas, int left, int top, int diameter, uint32_t rgb) {
    if (diameter <= 0) return;
    setColour(canvas, rgb);
    const auto d = static_cast<unsigned>(diameter);
    XFillArc(display, canvas.pixmap, canvas.gc, left, top, d, d, 0, 360 * 64);
    // An outline reaches one pixel beyond the size it is given, hence d - 1 to stay within the
    // diameter. Angles count in 64ths of a degree.
    XDrawArc(display, canvas.pixmap, canvas.gc, left, top, d - 1, d - 1, 0, 360 * 64);
}

void drawLine(Canvas &canvas, int x1, int y1, int x2, int y2, int width, uint32_t rgb) {
    setColour(canvas, rgb);
    XSetLineAttributes(display, canvas.gc, static_cast<unsigned>(width), LineSolid, CapButt, JoinMiter);
    XDrawLine(display, canvas.pixmap, canvas.gc, x1, y1, x2, y2);
    // The width stays in the GC, and fillCircle's outline would be drawn with it, so it goes back
    // to the thin default.
    XSetLineAttributes(display, canvas.gc, 0, LineSolid, CapButt, JoinMiter);
}

void drawText(Canvas &canvas, const DialogFont *font, int x, int top, const std::string &text, uint32_t rgb,
              const RECT &clip) {
    if (!font || text.empty() || clip.right <= clip.left || clip.bottom <= clip.top) return;
    XRectangle r = {static_cast<short>(clip.left), static_cast<short>(clip.top),
                    static_cast<unsigned short>(clip.right - clip.left),
                    static_cast<unsigned short>(clip.bottom - clip.top)};
    if (font->core) {
        // Through the canvas's GC, whose clip the fills after it must not keep.
        XSetClipRectangles(display, canvas.gc, 0, 0, &r, 1, Unsorted);
        XSetFont(display, canvas.gc, font->core->fid);
        setColour(canvas, rgb);
        // X places text by its baseline, so the ascent is added to the top: top 3 with ascent 11
        // draws at y 14.
        XDrawString(display, canvas.pixmap, canvas.gc, x, top + font->ascent, text.data(),
                    static_cast<int>(text.size()));
        XSetClipMask(display, canvas.gc, None);
        return;
    }
    if (!font->xft || !canvas.draw) return;
    XftDrawSetClipRectangles(canvas.draw, 0, 0, &r, 1);
    const XftColor colour = xftColour(rgb);
    XftDrawString8(canvas.draw, &colour, font->xft, x, top + font->ascent,
                   reinterpret_cast<const FcChar8 *>(text.data()), static_cast<int>(text.size()));
    // The clip belongs to the drawing record and would otherwise hold for later text on this
    // canvas.
    XftDrawSetClip(canvas.draw, nullptr);
}

} // namespace w32x
