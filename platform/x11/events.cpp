// X events become Win32 messages: the message queue, PeekMessageA and its
// relatives, DefWindowProcA, and the caption drag.
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "display.h"
#include "events.h"
#include "lent.h"
#include "messages.h"
#include "metrics.h"
#include "ownframe.h"
#include "readout.h"
#include "surface.h"
#include "window.h"

namespace w32x {

namespace {

bool quitPosted = false;
int quitCode = 0;
UINT buttonsDown = 0;        // MK_ bits as the translated events left them

bool matches(const MSG &m, HWND window, UINT first, UINT last) {
    if (window && m.hwnd != window) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

UINT virtualKeyOf(KeySym key) {
    if (key >= XK_a && key <= XK_z) return static_cast<UINT>('A' + (key - XK_a));
    if (key >= XK_A && key <= XK_Z) return static_cast<UINT>('A' + (key - XK_A));
    if (key >= XK_0 && key <= XK_9) return static_cast<UINT>('0' + (key - XK_0));
    if (key >= XK_F1 && key <= XK_F12) return static_cast<UINT>(VK_F1 + (key - XK_F1));
    switch (key) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    default: return 0;
    }
}

UINT keyState(unsigned int state) {
    UINT keys = buttonsDown;
    if (state & ShiftMask) keys |= MK_SHIFT;
    if (state & ControlMask) keys |= MK_CONTROL;
    return keys;
}

void onButton(WindowRecord *w, const XButtonEvent &b, bool down) {
    lastInputTime = b.time;
    // Win32 message offsets from the left button's: right +3, middle +6.
    UINT offset, bit;
    switch (b.button) {
    case Button1: offset = 0, bit = MK_LBUTTON; break;
    case Button3: offset = 3, bit = MK_RBUTTON; break;
    case Button2: offset = 6, bit = MK_MBUTTON; break;
    default: return; // wheel
    }
    buttonsDown = down ? (buttonsDown | bit) : (buttonsDown & ~bit);
    const POINT screenPoint = {b.x_root - screenOrigin.x, b.y_root - screenOrigin.y};
    lastPointer = screenPoint;

    if (!down && bit == MK_LBUTTON && drag.window) {
        WindowRecord *dragged = findWindow(drag.window);
        drag = {};
        if (dragged) sendMessage(dragged, WM_EXITSIZEMOVE, 0, 0);
        return;
    }
    const HWND handle = w->handle();
    const LPARAM screenParam = MAKELPARAM(screenPoint.x, screenPoint.y);
    const LRESULT hit = sendMessage(w, WM_NCHITTEST, 0, screenParam);
    if (!findWindow(handle)) return;
    if (hit == HTCLIENT) {
        const POINT origin = clientOrigin(w);
        const UINT message = (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) + offset;
        postMessage(handle, message, keyState(b.state), MAKELPARAM(screenPoint.x - origin.x, screenPoint.y - origin.y));
    } else if (hit != HTNOWHERE && hit != HTERROR && hit != HTTRANSPARENT) {
        postMessage(handle, (down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP) + offset, static_cast<WPARAM>(hit), screenParam);
    }
}

void onMotion(XEvent &event) {
    // Only the newest of a run of motions matters.
    while (XEventsQueued(display, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type != MotionNotify) break;
        XNextEvent(display, &event);
    }
    const XMotionEvent &m = event.xmotion;
    lastPointer = {m.x_root - screenOrigin.x, m.y_root - screenOrigin.y};
    if (WindowRecord *w = findWindow(drag.window))
        moveWindowTo(w, drag.windowStart.x + lastPointer.x - drag.pointerStart.x,
                     drag.windowStart.y + lastPointer.y - drag.pointerStart.y);
}

void onKey(WindowRecord *w, XKeyEvent &k, bool down) {
    lastInputTime = k.time;
    const UINT key = virtualKeyOf(XLookupKeysym(&k, 0));
    if (!key) return;
    // With Alt held, keys are system keys, and lParam bit 29 says so.
    const bool alt = (k.state & Mod1Mask) || key == VK_MENU;
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM l = 1 | (static_cast<LPARAM>(k.keycode & 0xFF) << 16);
    if (alt) l |= LPARAM{1} << 29;
    if (!down) l |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    postMessage(w->handle(), message, key, l);
}

void onConfigure(WindowRecord *w, const XConfigureEvent &c) {
    // Only a top-level's position as the server or the window manager last
    // set it after our own latest request; older notices would undo a move.
    if (!isTopLevel(w) || c.serial < w->placement.lastConfigureSerial) return;
    // Whatever is drawn into the X window is placed for the box we asked
    // for. A window manager that gave the window another size is asked once
    // for ours again; one that insists keeps its size, and the picture
    // stays at the window's corner, where the window's origin is.
    const int boxWidth = w->xBounds.right - w->xBounds.left, boxHeight = w->xBounds.bottom - w->xBounds.top;
    if ((c.width != boxWidth || c.height != boxHeight) && !w->placement.sizeRestored) {
        w->placement.sizeRestored = true;
        XResizeWindow(display, w->xWindow, std::max(1, boxWidth), std::max(1, boxHeight));
    }
    if (!c.send_event && w->xParent != root) return; // relative to a frame
    const int x = c.x - screenOrigin.x - w->xBounds.left, y = c.y - screenOrigin.y - w->xBounds.top;
    if (x == w->rect.left && y == w->rect.top) {
        w->placement.placeOnMap = false;
        return;
    }
    // A window without a caption has no frame to account for: the window
    // manager's first placement elsewhere than asked (i3 shifts floating
    // windows by the title bar they do not have) is undone once. Later
    // moves are the user's, through the window manager, and stand.
    if (w->placement.placeOnMap) {
        w->placement.placeOnMap = false;
        if ((w->style & WS_CAPTION) != WS_CAPTION) {
            w->placement.lastConfigureSerial = NextRequest(display);
            XMoveWindow(display, w->xWindow, screenOrigin.x + w->rect.left + w->xBounds.left,
                        screenOrigin.y + w->rect.top + w->xBounds.top);
            return;
        }
    }
    const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    w->rect = {x, y, x + width, y + height};
    sendMessage(w, WM_MOVE, 0, MAKELPARAM(x, y));
}

// Asks the window manager to activate a window just shown, as Windows
// activates a window it shows: a request from an application (source 1)
// with the time of the input that led to it and the window of ours that
// has the focus now. Without a window manager the focus stays as it was.
void requestActivation(WindowRecord *w) {
    w->placement.activateOnMap = false;
    if (!windowManagerRunning()) return;
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    const WindowRecord *current = findWindowByX(focused);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w->xWindow;
    e.xclient.message_type = atoms.netActiveWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = static_cast<long>(lastInputTime);
    e.xclient.data.l[2] = current ? static_cast<long>(current->xWindow) : 0;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// A window whose X window another client destroyed: a top-level is closed
// as its close box would close it, so the program's own close runs, and
// destroyed if that leaves it.
void closeDestroyed(WindowRecord *w) {
    const HWND handle = w->handle();
    if (isTopLevel(w)) sendMessage(w, WM_CLOSE, 0, 0);
    if (findWindow(handle)) DestroyWindow(handle);
}

// Another client destroyed an X window of ours (one we destroy loses its
// record first), and the X windows of its children with it: nothing more is
// asked of them.
void onDestroyedByOthers(WindowRecord *w) {
    for (WindowRecord *other : allWindows())
        for (WindowRecord *up = other; up; up = findWindow(up->parent))
            if (up == w) {
                other->xWindow = 0;
                break;
            }
    closeDestroyed(w);
}

// The X window a top-level had before it was made anew went: by our own
// request, or first by another client's, which the event's serial tells
// (the last request of ours the server had handled). The new X window is
// ours and goes with the record.
void onRemadeWindowDestroyed(const XEvent &event) {
    for (WindowRecord *w : allWindows()) {
        if (w->placement.remadeFrom != event.xdestroywindow.window) continue;
        w->placement.remadeFrom = 0;
        if (event.xany.serial < w->placement.remadeSerial) closeDestroyed(w);
        return;
    }
}

} // namespace

void beginDrag(WindowRecord *w, POINT pressedAt) {
    if (!(buttonsDown & MK_LBUTTON)) return; // released before the drag could start
    drag = {w->handle(), pressedAt, {w->rect.left, w->rect.top}};
    sendMessage(w, WM_ENTERSIZEMOVE, 0, 0);
}

void translateEvent(XEvent &event) {
    if (event.type == shmCompletionType) {
        onShmCompletion(event);
        return;
    }
    if (fixesEventBase >= 0 && event.type == fixesEventBase + XFixesSelectionNotify) {
        // WM_Sn has a new owner or lost its old one: a window manager came or went.
        followWindowManager();
        return;
    }
    if (followScreenChange(event) || followLentWindow(event) || followReadout(event)) return;
    WindowRecord *w = findWindowByX(event.xany.window);
    if (!w) {
        if (event.type == DestroyNotify) onRemadeWindowDestroyed(event);
        return;
    }
    switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
        onButton(w, event.xbutton, event.type == ButtonPress);
        break;
    case MotionNotify:
        onMotion(event);
        break;
    case KeyPress:
    case KeyRelease:
        onKey(w, event.xkey, event.type == KeyPress);
        break;
    case ClientMessage:
        // The window manager's close, as the system menu's Close would do it.
        if (event.xclient.message_type == atoms.wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == atoms.wmDeleteWindow)
            postMessage(w->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Expose:
        if (event.xexpose.count == 0) {
            // The frame at once, as Windows sends WM_NCPAINT; the client
            // area when the queue is empty.
            if (w->ownFrame.top) sendMessage(w, WM_NCPAINT, 1, 0);
            if (findWindow(w->handle())) w->paintPending = true;
        }
        break;
    case ConfigureNotify:
        onConfigure(w, event.xconfigure);
        break;
    case ReparentNotify:
        w->xParent = event.xreparent.parent;
        break;
    case MapNotify:
        if (w->placement.activateOnMap && w->visible) requestActivation(w);
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == w->xWindow) onDestroyedByOthers(w);
        break;
    default:
        break;
    }
}

bool pumpOneEvent() {
    // XPending flushes our requests and reads what has arrived, without waiting.
    if (!display || XPending(display) == 0) return false;
    XEvent event;
    XNextEvent(display, &event);
    translateEvent(event);
    return true;
}

} // namespace w32x

using namespace w32x;

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
    checkLentWindow();
    // A signal closes the program's main windows, as their close box would.
    if (takeSignal())
        for (WindowRecord *w : allWindows())
            if (isTopLevel(w) && !w->owner) postMessage(w->handle(), WM_CLOSE, 0, 0);
    for (;;) {
        auto &q = queue();
        auto found = std::find_if(q.begin(), q.end(),
                                  [&](const MSG &m) { return matches(m, hWnd, wMsgFilterMin, wMsgFilterMax); });
        if (found != q.end()) {
            *lpMsg = *found;
            if (remove) q.erase(found);
            return TRUE;
        }
        // WM_QUIT comes once the posted messages are gone, before further input.
        if (quitPosted && matches({nullptr, WM_QUIT, 0, 0, 0, {}}, nullptr, wMsgFilterMin, wMsgFilterMax)) {
            *lpMsg = {nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, GetTickCount(), lastPointer};
            if (remove) quitPosted = false;
            return TRUE;
        }
        if (!pumpOneEvent()) break;
    }
    for (WindowRecord *w : allWindows()) {
        const MSG paint = {w->handle(), WM_PAINT, 0, 0, GetTickCount(), lastPointer};
        if (w->paintPending && w->visible && matches(paint, hWnd, wMsgFilterMin, wMsgFilterMax)) {
            *lpMsg = paint;
            if (remove) w->paintPending = false;
            return TRUE;
        }
    }
    return FALSE;
}

// Waits for input or a message, at most this long; the layer has no kernel
// objects, so only nCount 0 is answered. A signal that ends the program
// wakes it as well, as the close it posts would. Input, paint and replies
// all come on the X connection: a mask without them (QS_POSTMESSAGE alone)
// leaves the connection unwatched, so that nothing the server sends, the
// completion of the last put among it, wakes the wait; what came is read
// by the next PeekMessageA.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE *, BOOL, DWORD dwMilliseconds, DWORD dwWakeMask) {
    if (nCount != 0 || !display) return WAIT_FAILED;
    const bool posted = (dwWakeMask & QS_POSTMESSAGE) != 0;
    const bool fromServer = (dwWakeMask & ~QS_POSTMESSAGE & QS_ALLINPUT) != 0;
    if (posted && (!queue().empty() || quitPosted)) return WAIT_OBJECT_0;
    if (fromServer) {
        // XPending sends our requests and reads what has come.
        if (XPending(display) > 0) return WAIT_OBJECT_0;
        for (const WindowRecord *w : allWindows())
            if (w->paintPending && w->visible) return WAIT_OBJECT_0;
    } else {
        XFlush(display); // what was asked goes before the sleep
    }
    pollfd fds[2];
    nfds_t count = 0;
    if (fromServer) fds[count++] = {ConnectionNumber(display), POLLIN, 0};
    if (signalDescriptor() >= 0) fds[count++] = {signalDescriptor(), POLLIN, 0};
    const int timeout = dwMilliseconds > 0x7FFFFFFF ? -1 : static_cast<int>(dwMilliseconds);
    const int ready = poll(fds, count, timeout);
    if (ready > 0 || (ready < 0 && errno == EINTR)) return WAIT_OBJECT_0;
    return ready == 0 ? WAIT_TIMEOUT : WAIT_FAILED;
}

BOOL WINAPI TranslateMessage(const MSG *lpMsg) {
    return lpMsg && (lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN);
}

LRESULT WINAPI DispatchMessageA(const MSG *lpMsg) {
    if (!lpMsg) return 0;
    WindowRecord *w = findWindow(lpMsg->hwnd);
    if (!w) return 0;
    return sendMessage(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd && !findWindow(hWnd)) return FALSE;
    postMessage(hWnd, Msg, wParam, lParam);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WindowRecord *w = findWindow(hWnd);
    return w ? sendMessage(w, Msg, wParam, lParam) : 0;
}

void WINAPI PostQuitMessage(int nExitCode) {
    quitPosted = true;
    quitCode = nExitCode;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WindowRecord *w = findWindow(hWnd);
    if (!w) return 0;
    switch (Msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCHITTEST: {
        RECT r;
        GetWindowRect(hWnd, &r);
        const int x = xFromLParam(lParam), y = yFromLParam(lParam);
        if (w->ownFrame.top)
            return hitTestFrame(r.right - r.left, r.bottom - r.top, w->ownFrame, {x - r.left, y - r.top});
        return (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ? HTCLIENT : HTNOWHERE;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) sendMessage(topLevelOf(w), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        if (wParam == static_cast<WPARAM>(HIT_CLOSE_BOX)) onCloseBoxPress(w);
        return 0;
    case WM_NCLBUTTONUP:
        onCloseBoxRelease(w, wParam == static_cast<WPARAM>(HIT_CLOSE_BOX));
        return 0;
    case WM_LBUTTONUP:
        onCloseBoxRelease(w, false);
        return 0;
    case WM_NCPAINT:
        paintFrame(w);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (LPARAM{1} << 29))) sendMessage(topLevelOf(w), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MOVE:
            beginDrag(w, {xFromLParam(lParam), yFromLParam(lParam)});
            break;
        case SC_CLOSE:
            sendMessage(w, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT:
        w->paintPending = false;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        setTitle(w);
        paintFrame(w); // the caption, if the layer draws one
        return TRUE;
    }
    case WM_GETTEXT: {
        if (wParam == 0) return 0;
        const size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char *>(lParam), w->text.data(), n);
        reinterpret_cast<char *>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    default:
        return 0;
    }
}
