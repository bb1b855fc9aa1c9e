// Window classes and windows: their records, creation and destruction,
// showing, and what the Win32 calls ask of a window. Where an X window goes
// is in xplace.cpp, what a top-level tells the window manager in
// toplevel.cpp.
#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "display.h"
#include "lent.h"
#include "messages.h"
#include "metrics.h"
#include "module.h"
#include "ownframe.h"
#include "region.h"
#include "registry.h"
#include "surface.h"
#include "window.h"

namespace w32x {
namespace {

void destroyRecord(WindowRecord *w) {
    forgetWindow(w->handle());
    std::erase(allWindows(), w);
    destroySurface(w->surface);
    if (display && w->xWindow) {
        // A borrowed window stays its owner's: only our interest in it ends,
        // and it shows its own background again (the desktop's, for the root).
        if (w->borrowed) {
            XSelectInput(display, w->xWindow, NoEventMask);
            XClearArea(display, w->xWindow, 0, 0, 0, 0, True);
            // Handled before the program may end: a server that sees the
            // connection close drops the requests it has not yet handled.
            XSync(display, False);

        } else {
            XDestroyWindow(display, w->xWindow);
        }
    }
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
    // The first top-level of a program given a window to draw into is that window.
    const bool borrow = lentWindow && !child && !parent &&
                        std::none_of(allWindows().begin(), allWindows().end(),
                                     [](const WindowRecord *o) { return o->borrowed; });
    if (borrow) {
        borrowLentWindow(w);
    } else {
        w->xParent = child ? parent->xWindow : root;
        w->xWindow = createXWindow(w->xParent, box);
    }
    allWindows().push_back(w);
    if (child) setTitle(w);
    else if (!borrow) setTopLevelProperties(w);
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
    if (w->visible && display && !w->borrowed && w->xWindow) XUnmapWindow(display, w->xWindow);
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
            if (!w->borrowed) XUnmapWindow(display, w->xWindow);
        }
    } else if (!wasVisible) {
        sendMessage(w, WM_SHOWWINDOW, TRUE, 0);
        w->visible = true;
        w->style |= WS_VISIBLE;
        if (w->borrowed) {
            // Shown as its owner shows it.
            w->paintPending = true;
            return FALSE;
        }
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

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    WindowRecord *w = findWindow(hWnd);
    if (!w) return FALSE;
    const bool moved = X != w->rect.left || Y != w->rect.top;
    w->rect = {X, Y, X + std::max(0, nWidth), Y + std::max(0, nHeight)};
    placeXWindow(w);
    // The whole window drawn again; the X window's own contents are kept
    // where they still fit.
    if (bRepaint) markAllChanged(w->surface.shown);
    if (moved) sendMessage(w, WM_MOVE, 0, MAKELPARAM(X, Y));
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
