// Window classes and windows: the registry of window records, creation and
// destruction, showing, placing the X window for the window's region, and
// the properties that tell a window manager what the window is.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "display.h"
#include "events.h"
#include "metrics.h"
#include "module.h"
#include "ownframe.h"
#include "region.h"
#include "registry.h"
#include "surface.h"
#include "window.h"

namespace w32x {
namespace {

// The Motif hints record: flags, functions, decorations, input mode, status.
constexpr unsigned long MWM_HINTS_FUNCTIONS = 1ul << 0, MWM_HINTS_DECORATIONS = 1ul << 1;
constexpr unsigned long MWM_FUNC_RESIZE = 1ul << 1, MWM_FUNC_MOVE = 1ul << 2, MWM_FUNC_MINIMIZE = 1ul << 3,
                        MWM_FUNC_MAXIMIZE = 1ul << 4, MWM_FUNC_CLOSE = 1ul << 5;
constexpr unsigned long MWM_DECOR_BORDER = 1ul << 1, MWM_DECOR_RESIZEH = 1ul << 2, MWM_DECOR_TITLE = 1ul << 3,
                        MWM_DECOR_MENU = 1ul << 4, MWM_DECOR_MINIMIZE = 1ul << 5, MWM_DECOR_MAXIMIZE = 1ul << 6;

void setTopLevelProperties(WindowRecord *w) {
    const ::Window x = w->xWindow;
    setTitle(w);

    XClassHint classHint;
    classHint.res_name = const_cast<char *>(w->windowClass->name.c_str());
    classHint.res_class = const_cast<char *>(w->windowClass->name.c_str());
    XSetClassHint(display, x, &classHint);

    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, x, &wmHints);

    Atom protocols[] = {atoms.wmDeleteWindow};
    XSetWMProtocols(display, x, protocols, 1);

    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, x, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pid), 1);

    // A popup has no frame: ask the window manager for no decorations. A
    // captioned window offers only what its style has boxes for, in what it
    // may do and in the buttons its frame shows.
    unsigned long motif[5] = {MWM_HINTS_DECORATIONS, 0, 0, 0, 0};
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        unsigned long functions = MWM_FUNC_MOVE, decorations = MWM_DECOR_BORDER | MWM_DECOR_TITLE;
        if (w->style & WS_SYSMENU) functions |= MWM_FUNC_CLOSE, decorations |= MWM_DECOR_MENU;
        if (w->style & WS_THICKFRAME) functions |= MWM_FUNC_RESIZE, decorations |= MWM_DECOR_RESIZEH;
        if ((w->style & WS_SYSMENU) && (w->style & WS_MINIMIZEBOX))
            functions |= MWM_FUNC_MINIMIZE, decorations |= MWM_DECOR_MINIMIZE;
        if ((w->style & WS_SYSMENU) && (w->style & WS_MAXIMIZEBOX))
            functions |= MWM_FUNC_MAXIMIZE, decorations |= MWM_DECOR_MAXIMIZE;
        motif[0] = MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS;
        motif[1] = functions;
        motif[2] = decorations;
    }
    XChangeProperty(display, x, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(motif), 5);
    if (WindowRecord *owner = findWindow(w->owner)) {
        XSetTransientForHint(display, x, owner->xWindow);
        // An owned window with a caption is a dialog to the window manager.
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            XChangeProperty(display, x, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&atoms.netWmWindowTypeDialog), 1);
        // An owned window has no taskbar button of its own: it belongs to
        // its owner's. Window managers read the state when they take the
        // window on, so it is set before the first map.
        const Atom states[2] = {atoms.netWmStateSkipTaskbar, atoms.netWmStateSkipPager};
        XChangeProperty(display, x, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(states), 2);
    }

    if (const IconRecord *icon = findIcon(w->windowClass->icon); icon && !icon->netWmIcon.empty())
        XChangeProperty(display, x, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(icon->netWmIcon.data()),
                        static_cast<int>(icon->netWmIcon.size()));
}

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
    XDestroyWindow(display, old);
}

void destroyRecord(WindowRecord *w) {
    forgetWindow(w);
    std::erase(allWindows(), w);
    destroySurface(w->surface);
    if (display && w->xWindow) XDestroyWindow(display, w->xWindow);
    delete w->region;
    delete w;
}

} // namespace

WindowRecord *findWindowByX(::Window window) {
    for (WindowRecord *w : allWindows())
        if (w->xWindow == window) return w;
    return nullptr;
}

const WindowClass *findClass(const char *name) {
    if (!name) return nullptr;
    for (const WindowClass *c : listOf<WindowClass *>())
        if (strcasecmp(c->name.c_str(), name) == 0) return c;
    return nullptr;
}

WindowRecord *topLevelOf(WindowRecord *w) {
    while (w && w->parent) w = findWindow(w->parent);
    return w;
}

POINT windowOrigin(const WindowRecord *w) {
    POINT p = {w->rect.left, w->rect.top};
    if (const WindowRecord *parent = findWindow(w->parent)) {
        const POINT client = clientOrigin(parent);
        p.x += client.x;
        p.y += client.y;
    }
    return p;
}

POINT clientOrigin(const WindowRecord *w) {
    const POINT p = windowOrigin(w);
    return {p.x + w->ownFrame.left, p.y + w->ownFrame.top};
}

void placeXWindow(WindowRecord *w) {
    const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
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

void setTitle(WindowRecord *w) {
    const char *title = w->text.c_str();
    XStoreName(display, w->xWindow, title);
    // Children carry their text as WM_NAME too, for tools that look for them.
    if (!isTopLevel(w)) return;
    XSetIconName(display, w->xWindow, title);
    const auto *utf8 = reinterpret_cast<const unsigned char *>(title);
    const int length = static_cast<int>(w->text.size());
    XChangeProperty(display, w->xWindow, atoms.netWmName, atoms.utf8String, 8, PropModeReplace, utf8, length);
    XChangeProperty(display, w->xWindow, atoms.netWmIconName, atoms.utf8String, 8, PropModeReplace, utf8, length);
}

void setTopLevelBackground(WindowRecord *w, unsigned long pixel) {
    w->hasBackground = true;
    w->background = pixel;
    XSetWindowBackground(display, w->xWindow, pixel);
}

void moveWindowTo(WindowRecord *w, int x, int y) {
    const int dx = x - w->rect.left, dy = y - w->rect.top;
    if (dx == 0 && dy == 0) return;
    w->rect = {x, y, w->rect.right + dx, w->rect.bottom + dy};
    w->placement.lastConfigureSerial = NextRequest(display);
    XMoveWindow(display, w->xWindow, screenOrigin.x + x + w->xBounds.left, screenOrigin.y + y + w->xBounds.top);
    sendMessage(w, WM_MOVE, 0, MAKELPARAM(x, y));
}

} // namespace w32x

using namespace w32x;

ATOM WINAPI RegisterClassA(const WNDCLASSA *lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) return 0;
    if (findClass(lpWndClass->lpszClassName)) return 0; // already registered
    auto *c = new WindowClass{lpWndClass->lpszClassName, lpWndClass->style,     lpWndClass->lpfnWndProc,
                              lpWndClass->hInstance,     lpWndClass->hIcon,     lpWndClass->hCursor,
                              lpWndClass->hbrBackground};
    listOf<WindowClass *>().push_back(c);
    return static_cast<ATOM>(0xC000 + listOf<WindowClass *>().size());
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
    if (!display) return nullptr;
    const WindowClass *windowClass = findClass(lpClassName);
    if (!windowClass) return nullptr;
    const bool child = (dwStyle & WS_CHILD) != 0;
    WindowRecord *parent = findWindow(hWndParent);
    if (child && !parent) return nullptr;

    auto *w = new WindowRecord;
    w->windowClass = windowClass;
    w->proc = windowClass->proc;
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    w->text = lpWindowName ? lpWindowName : "";
    w->rect = {X, Y, X + std::max(0, nWidth), Y + std::max(0, nHeight)};
    if (child) {
        w->parent = hWndParent;
        w->controlId = static_cast<int>(reinterpret_cast<intptr_t>(hMenu));
    } else {
        if (parent) w->owner = topLevelOf(parent)->handle();
        w->ownFrame = ownFrameFor(dwStyle, windowManagerRunning());
    }

    // A top-level's X window is made where it goes, for window managers
    // that place it where it was made (see remakeAtItsPlace).
    RECT box = {0, 0, 1, 1};
    if (!child) {
        w->xBounds = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        box = w->placement.xCreatedBox = xBoxOf(w);
    }
    w->xParent = child ? parent->xWindow : root;
    w->xWindow = createXWindow(w->xParent, box);
    allWindows().push_back(w);
    if (child) setTitle(w);
    else setTopLevelProperties(w);
    placeXWindow(w);

    CREATESTRUCTA create = {lpParam,
                            hInstance,
                            hMenu,
                            hWndParent,
                            nHeight,
                            nWidth,
                            Y,
                            X,
                            static_cast<LONG>(dwStyle),
                            lpWindowName,
                            lpClassName,
                            dwExStyle};
    const HWND handle = w->handle();
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    if (!sendMessage(w, WM_NCCREATE, 0, createParam) || sendMessage(w, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (findWindow(handle) && (dwStyle & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        ShowWindow(handle, SW_SHOW);
    }
    return findWindow(handle) ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    WindowRecord *w = findWindow(hWnd);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Owned windows go first; the window hears WM_DESTROY before its children.
    std::vector<HWND> owned, children;
    for (WindowRecord *other : allWindows()) {
        if (other->owner == hWnd) owned.push_back(other->handle());
        if (other->parent == hWnd) children.push_back(other->handle());
    }
    for (HWND h : owned) DestroyWindow(h);
    if (w->visible && display) XUnmapWindow(display, w->xWindow);
    sendMessage(w, WM_DESTROY, 0, 0);
    for (HWND h : children) DestroyWindow(h);
    sendMessage(w, WM_NCDESTROY, 0, 0);
    destroyRecord(w);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    WindowRecord *w = findWindow(hWnd);
    if (!w) return FALSE;
    const bool wasVisible = w->visible;
    if (nCmdShow == SW_HIDE) {
        if (wasVisible) {
            sendMessage(w, WM_SHOWWINDOW, FALSE, 0);
            w->visible = false;
            w->style &= ~WS_VISIBLE;
            XUnmapWindow(display, w->xWindow);
        }
    } else if (!wasVisible) {
        sendMessage(w, WM_SHOWWINDOW, TRUE, 0);
        w->visible = true;
        w->style |= WS_VISIBLE;
        if (isTopLevel(w)) {
            // Shown in answer to input, the window may take the focus from
            // whatever had it: the input's server time says when the user
            // acted, which window managers weigh against the focused
            // window's. The activation itself is asked for once mapped.
            if (lastInputTime != CurrentTime) {
                const unsigned long time = lastInputTime;
                XChangeProperty(display, w->xWindow, atoms.netWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(&time), 1);
            }
            w->placement.activateOnMap = true;
            w->placement.placeOnMap = true;
            if (!w->placement.shownBefore) remakeAtItsPlace(w);
            w->placement.shownBefore = true;
        }
        XMapRaised(display, w->xWindow);
        w->paintPending = true;
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return findWindow(hWnd) ? TRUE : FALSE; }

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    for (WindowRecord *w = findWindow(hWnd); w; w = findWindow(w->parent))
        if (!w->visible) return FALSE;
    return findWindow(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    WindowRecord *w = findWindow(hWnd);
    if (!w || !lpRect) return FALSE;
    const POINT origin = windowOrigin(w);
    *lpRect = {origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
               origin.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    WindowRecord *w = findWindow(hWnd);
    if (!w || !lpRect) return FALSE;
    const RECT &f = w->ownFrame;
    *lpRect = {0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - f.left - f.right),
               std::max<LONG>(0, w->rect.bottom - w->rect.top - f.top - f.bottom)};
    return TRUE;
}

HWND WINAPI GetParent(HWND hWnd) {
    WindowRecord *w = findWindow(hWnd);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    for (WindowRecord *w : allWindows())
        if (w->parent == hDlg && hDlg && w->controlId == nIDDlgItem) return w->handle();
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    WindowRecord *w = findWindow(hWnd);
    return w && w->parent ? w->controlId : 0;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT *, BOOL) {
    WindowRecord *w = findWindow(hWnd);
    if (!w) return FALSE;
    w->paintPending = true;
    return TRUE;
}
