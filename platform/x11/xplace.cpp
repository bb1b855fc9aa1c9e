// Where a window's X window goes: a top-level's covers the bounding box of
// what its region leaves visible, with size hints that keep the window
// manager from placing or sizing it elsewhere and the region as its shape;
// a child's sits in its parent's. A top-level moved before it is first shown
// gets its X window made anew where it is.
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>

#include "display.h"
#include "lent.h"
#include "metrics.h"
#include "region.h"
#include "window.h"

namespace w32x {
namespace {

void copyProperties(::Window from, ::Window to) {
    int count = 0;
    Atom *names = XListProperties(display, from, &count);
    for (int i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, from, names[i], 0, 1l << 24, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            type != None)
            XChangeProperty(display, to, names[i], type, format, PropModeReplace, data, static_cast<int>(items));
        if (data) XFree(data);
    }
    if (names) XFree(names);
}

} // namespace

// Where placeXWindow puts a top-level's X window: the part xBounds covers,
// in root coordinates, at least 1x1.
RECT xBoxOf(const WindowRecord *w) {
    const int x = screenOrigin.x + w->rect.left + w->xBounds.left;
    const int y = screenOrigin.y + w->rect.top + w->xBounds.top;
    return {x, y, x + std::max<int>(1, w->xBounds.right - w->xBounds.left),
            y + std::max<int>(1, w->xBounds.bottom - w->xBounds.top)};
}

::Window createXWindow(::Window parent, const RECT &box) {
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None; // no clearing before each frame
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | KeyPressMask |
                            KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    return XCreateWindow(display, parent, box.left, box.top, static_cast<unsigned>(box.right - box.left),
                         static_cast<unsigned>(box.bottom - box.top), 0, depth, InputOutput, visual,
                         CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &attributes);
}

// Some window managers (weston's for X clients) place a new window where
// its X window was created and take no later request before the first map
// as the program's position. A top-level moved or resized since its X
// window was made (SetWindowRgn shrinks the main window to its picture)
// gets a new one where it is now, with everything set on the old one:
// properties, background, shape, children; owned windows follow it.
void remakeAtItsPlace(WindowRecord *w) {
    const RECT box = xBoxOf(w), &made = w->placement.xCreatedBox;
    if (box.left == made.left && box.top == made.top && box.right == made.right && box.bottom == made.bottom)
        return;
    const ::Window old = w->xWindow;
    w->xWindow = createXWindow(root, box);
    w->xParent = root;
    w->placement.xCreatedBox = box;
    copyProperties(old, w->xWindow);
    if (w->hasBackground) XSetWindowBackground(display, w->xWindow, w->background);
    for (WindowRecord *other : allWindows()) {
        if (other->parent == w->handle()) {
            XReparentWindow(display, other->xWindow, w->xWindow, 0, 0);
            other->xParent = w->xWindow;
        }
        if (other->owner == w->handle()) XSetTransientForHint(display, other->xWindow, w->xWindow);
    }
    placeXWindow(w);
    // Another client may have destroyed the old one first: its DestroyNotify
    // then comes before our request (events.cpp).
    w->placement.remadeFrom = old;
    w->placement.remadeSerial = NextRequest(display);
    XDestroyWindow(display, old);
}

void placeXWindow(WindowRecord *w) {
    const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (w->borrowed) {
        // Drawn into where it is, all of it: its place, size and shape are its owner's.
        w->xBounds = {0, 0, lentWidth(), lentHeight()};
        return;
    }
    if (!isTopLevel(w)) {
        const WindowRecord *parent = findWindow(w->parent);
        w->xBounds = {0, 0, width, height};
        const int x = parent->ownFrame.left + w->rect.left - parent->xBounds.left;
        const int y = parent->ownFrame.top + w->rect.top - parent->xBounds.top;
        XMoveResizeWindow(display, w->xWindow, x, y, std::max(1, width), std::max(1, height));
        return;
    }
    const ShapePlan plan = planShape(w->region, width, height);
    w->xBounds = plan.bounds;
    const RECT box = xBoxOf(w);
    const int x = box.left, y = box.top, boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;

    // The program's own position: window managers should not place it elsewhere.
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | PPosition | USSize | PSize;
    sizeHints.x = x;
    sizeHints.y = y;
    sizeHints.width = boxWidth;
    sizeHints.height = boxHeight;
    // Without a sizing border the size is the program's alone. Saying so
    // (minimum = maximum) also keeps tiling window managers from tiling
    // the window: they float windows of a fixed size at their position.
    if (!(w->style & WS_THICKFRAME)) {
        sizeHints.flags |= PMinSize | PMaxSize;
        sizeHints.min_width = sizeHints.max_width = boxWidth;
        sizeHints.min_height = sizeHints.max_height = boxHeight;
    }
    // A window whose own frame went when a window manager came keeps its
    // client area where it is: the frame goes around it.
    if (w->placement.clientStaysPut) {
        sizeHints.flags |= PWinGravity;
        sizeHints.win_gravity = StaticGravity;
    }
    XSetWMNormalHints(display, w->xWindow, &sizeHints);
    w->placement.lastConfigureSerial = NextRequest(display);
    w->placement.sizeRestored = false;
    XMoveResizeWindow(display, w->xWindow, x, y, boxWidth, boxHeight);

    if (haveShape) {
        if (plan.shaped) {
            std::vector<XRectangle> rects;
            for (const RECT &r : plan.rects)
                rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                                 static_cast<unsigned short>(r.right - r.left),
                                 static_cast<unsigned short>(r.bottom - r.top)});
            const int count = static_cast<int>(rects.size());
            XShapeCombineRectangles(display, w->xWindow, ShapeBounding, 0, 0, rects.data(), count, ShapeSet, Unsorted);
            XShapeCombineRectangles(display, w->xWindow, ShapeInput, 0, 0, rects.data(), count, ShapeSet, Unsorted);
        } else {
            XShapeCombineMask(display, w->xWindow, ShapeBounding, 0, 0, None, ShapeSet);
            XShapeCombineMask(display, w->xWindow, ShapeInput, 0, 0, None, ShapeSet);
        }
    }
    // Children keep their place in the window, whose X window may have moved.
    for (WindowRecord *child : allWindows())
        if (child->parent == w->handle()) placeXWindow(child);
}

void setTopLevelBackground(WindowRecord *w, unsigned long pixel) {
    w->hasBackground = true;
    w->background = pixel;
    XSetWindowBackground(display, w->xWindow, pixel);
}

void moveWindowTo(WindowRecord *w, int x, int y) {
    const int dx = x - w->rect.left, dy = y - w->rect.top;
    if ((dx == 0 && dy == 0) || w->borrowed) return;
    w->rect = {x, y, w->rect.right + dx, w->rect.bottom + dy};
    w->placement.lastConfigureSerial = NextRequest(display);
    XMoveWindow(display, w->xWindow, screenOrigin.x + x + w->xBounds.left, screenOrigin.y + y + w->xBounds.top);
    sendMessage(w, WM_MOVE, 0, MAKELPARAM(x, y));
}

} // namespace w32x
