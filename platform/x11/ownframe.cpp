// The frame the layer draws for a captioned top-level when no window manager
// runs, so that a dialog still has its caption, which drags it, and a close
// box: a raised border, the caption bar with the title, and the close box at
// its right end. With a window manager its decorations do all this. A window
// manager that starts or ends while such a window exists makes the layer
// take its frame away or put it back (followWindowManager).
#include "display.h"
#include "metrics.h"
#include "ownframe.h"
#include "paint.h"
#include "surface.h"
#include "text.h"
#include "window.h"

namespace w32x {
namespace {

// The close box at 96 dpi; it grows with the caption.
constexpr int CLOSE_BOX_WIDTH = 16, CLOSE_BOX_HEIGHT = 14;

HWND closeBoxPressed = nullptr; // the window whose close box the left button went down on

bool inside(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

} // namespace

bool windowManagerRunning() {
    // A window manager takes WM_Sn before it redirects the root's children,
    // and some never take it. Only one client may select SubstructureRedirect
    // on the root, and a window manager does; the server reports the union
    // of all selections.
    if (XGetSelectionOwner(display, atoms.wmSelection) != None) return true;
    XWindowAttributes a{};
    return XGetWindowAttributes(display, root, &a) && (a.all_event_masks & SubstructureRedirectMask);
}

void followWindowManager() {
    // The selection's owner alone: a window manager that gives it up stops
    // managing, even while it still holds the root's redirection.
    const bool running = XGetSelectionOwner(display, atoms.wmSelection) != None;
    // A copy: a procedure that hears WM_MOVE may make or destroy windows.
    const std::vector<WindowRecord *> windows = allWindows();
    for (WindowRecord *w : windows) {
        if (!isTopLevel(w) || !findWindow(w->handle())) continue;
        const RECT frame = ownFrameFor(w->style, running), old = w->ownFrame;
        if (frame.left == old.left && frame.top == old.top && frame.right == old.right && frame.bottom == old.bottom)
            continue;
        // Where the client area is now: the X window's corner on the root,
        // which a window manager that went away left where its frame held
        // it, and our frame's widths within it.
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        // Not there: another client destroyed it, and its DestroyNotify comes.
        if (!XTranslateCoordinates(display, w->xWindow, root, 0, 0, &rootX, &rootY, &child)) continue;
        const int clientX = rootX - screenOrigin.x - w->xBounds.left + old.left;
        const int clientY = rootY - screenOrigin.y - w->xBounds.top + old.top;
        const int clientWidth = w->rect.right - w->rect.left - old.left - old.right;
        const int clientHeight = w->rect.bottom - w->rect.top - old.top - old.bottom;
        if (closeBoxPressed == w->handle()) closeBoxPressed = nullptr;
        w->ownFrame = frame;
        w->placement.clientStaysPut = old.top != 0;
        w->rect = {clientX - frame.left, clientY - frame.top, clientX + clientWidth + frame.right,
                   clientY + clientHeight + frame.bottom};
        // The X window takes the new size, at the client's place; a window
        // manager that manages it already gets this as a request.
        placeXWindow(w);
        // The whole window again: the frame, or the client area where it was.
        if (w->visible) XClearArea(display, w->xWindow, 0, 0, 0, 0, True);
        sendMessage(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
    }
}

RECT ownFrameFor(DWORD style, bool windowManager) {
    if (windowManager || (style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION) return {0, 0, 0, 0};
    return {FRAME_BORDER, FRAME_BORDER + captionHeight(), FRAME_BORDER, FRAME_BORDER};
}

RECT closeBoxRect(int width, const RECT &frame) {
    const int right = width - frame.right - scaleToDpi(2);
    const int caption = captionHeight(), boxWidth = scaleToDpi(CLOSE_BOX_WIDTH), boxHeight = scaleToDpi(CLOSE_BOX_HEIGHT);
    const int top = frame.top - caption + (caption - 1 - boxHeight) / 2;
    return {right - boxWidth, top, right, top + boxHeight};
}

LRESULT hitTestFrame(int width, int height, const RECT &frame, POINT p) {
    if (!inside({0, 0, width, height}, p)) return HTNOWHERE;
    const RECT client = {frame.left, frame.top, width - frame.right, height - frame.bottom};
    if (inside(client, p)) return HTCLIENT;
    const RECT caption = {frame.left, frame.top - captionHeight(), width - frame.right, frame.top};
    if (frame.top >= captionHeight() && inside(caption, p))
        return inside(closeBoxRect(width, frame), p) ? HIT_CLOSE_BOX : HTCAPTION;
    return HIT_BORDER;
}

void paintFrame(WindowRecord *w) {
    const RECT f = w->ownFrame;
    if (f.top == 0 || !w->visible) return;
    Canvas canvas;
    if (!beginCanvas(canvas, w)) return;
    const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    // The X window's background colours the client area; the frame is drawn
    // whole and the client part of the canvas not copied.
    fillRect(canvas, {0, 0, width, height}, FACE_COLOUR);
    drawEdge(canvas, {0, 0, width, height}, true);
    const RECT bar = {f.left, f.top - captionHeight(), width - f.right, f.top - 1};
    fillRect(canvas, bar, CAPTION_COLOUR);
    const DialogFont *font = dialogFont(8);
    const RECT box = closeBoxRect(width, f);
    const int textTop = bar.top + (bar.bottom - bar.top - font->height) / 2;
    drawText(canvas, font, bar.left + scaleToDpi(4), textTop, w->text, CAPTION_TEXT_COLOUR,
             {bar.left, bar.top, box.left - 2, bar.bottom});

    fillRect(canvas, box, FACE_COLOUR);
    const bool pressed = closeBoxPressed == w->handle();
    drawEdge(canvas, box, !pressed);
    // The cross, 8 pixels wide at 96 dpi, centred in the box.
    const int cx = (box.left + box.right) / 2 + (pressed ? 1 : 0), cy = (box.top + box.bottom) / 2 + (pressed ? 1 : 0);
    const int a = scaleToDpi(4), b = scaleToDpi(3), line = scaleToDpi(2);
    drawLine(canvas, cx - a, cy - a, cx + b, cy + b, line, TEXT_COLOUR);
    drawLine(canvas, cx + b, cy - a, cx - a, cy + b, line, TEXT_COLOUR);

    // Copy the frame only: four strips around the client area.
    const int clientRight = width - f.right, clientBottom = height - f.bottom;
    const XRectangle strips[4] = {
        {0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(f.top)},
        {0, static_cast<short>(clientBottom), static_cast<unsigned short>(width), static_cast<unsigned short>(f.bottom)},
        {0, static_cast<short>(f.top), static_cast<unsigned short>(f.left),
         static_cast<unsigned short>(clientBottom - f.top)},
        {static_cast<short>(clientRight), static_cast<short>(f.top), static_cast<unsigned short>(f.right),
         static_cast<unsigned short>(clientBottom - f.top)},
    };
    XSetClipRectangles(display, canvas.gc, 0, 0, const_cast<XRectangle *>(strips), 4, Unsorted);
    endCanvas(canvas);
}

void onCloseBoxPress(WindowRecord *w) {
    closeBoxPressed = w->handle();
    paintFrame(w);
}

void onCloseBoxRelease(WindowRecord *w, bool onTheBox) {
    // A click is press and release on the box; a release elsewhere cancels.
    if (closeBoxPressed != w->handle()) return;
    closeBoxPressed = nullptr;
    paintFrame(w);
    if (onTheBox) sendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

} // namespace w32x
