// Modeless dialogs from the module's templates. CreateDialogParamA builds the
// dialog window and its controls from the template, in pixels of the dialog
// font's base units, hands WM_INITDIALOG to the dialog procedure before
// anything shows, and centres the window for DS_CENTER. The dialog class's
// window procedure offers every message to the dialog procedure first.
// EndDialog hides the dialog at once; the window itself is destroyed when the
// message loop next runs, so that no caller up the stack (the close box, a
// button) is left holding a destroyed window.
#include "dialog.h"
#include "display.h"
#include "messages.h"
#include "metrics.h"
#include "ownframe.h"
#include "paint.h"
#include "text.h"
#include "window.h"

#ifdef W32X_HAVE_RESOURCES
#include "win32rc.h"
#endif

namespace w32x {
namespace {

constexpr char DIALOG_CLASS[] = "#32770";
// Posted by EndDialog; WM_USER and above belong to the window class.
constexpr UINT DESTROY_ENDED_DIALOG = WM_USER + 0x100;

struct DialogState {
    const DialogFont *font = nullptr;
    bool ended = false;
    INT_PTR result = 0;
};

LRESULT CALLBACK dialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

DialogState *stateOf(const WindowRecord *w) {
    return w && w->proc == dialogWindowProc ? static_cast<DialogState *>(w->extra) : nullptr;
}

LRESULT CALLBACK dialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord *w = findWindow(hwnd);
    if (!w) return 0;
    if (message == DESTROY_ENDED_DIALOG) {
        // The dialog procedure is done with this window; it hears no more.
        w->dialogProc = nullptr;
        DestroyWindow(hwnd);
        return 0;
    }
    if (DLGPROC proc = w->dialogProc) {
        const INT_PTR handled = proc(hwnd, message, wParam, lParam);
        // WM_INITDIALOG's answer is the procedure's own; for the other
        // messages a handled one answers 0.
        if (message == WM_INITDIALOG) return handled;
        if (handled || !findWindow(hwnd)) return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        setTopLevelBackground(w, pixelOf(FACE_COLOUR));
        return TRUE;
    case WM_CLOSE:
        // Unhandled, the close box acts as a Cancel button.
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // The X window's background is the dialog's face; controls draw themselves.
        w->paintPending = false;
        return 0;
    case WM_NCDESTROY:
        delete stateOf(w);
        w->extra = nullptr;
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void registerDialogClass() {
    if (findClass(DIALOG_CLASS)) return;
    WNDCLASSA wc = {};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = dialogWindowProc;
    wc.lpszClassName = DIALOG_CLASS;
    RegisterClassA(&wc);
}

} // namespace

DialogPlacement placeDialog(int cx, int cy, const std::vector<RECT> &controlUnits, BaseUnits base) {
    DialogPlacement p;
    p.clientWidth = dialogXToPixels(cx, base);
    p.clientHeight = dialogYToPixels(cy, base);
    // Position and size are converted apart, as Windows does, so a control's
    // size does not depend on where it sits.
    for (const RECT &u : controlUnits) {
        const int left = dialogXToPixels(u.left, base), top = dialogYToPixels(u.top, base);
        p.controls.push_back({left, top, left + dialogXToPixels(u.right - u.left, base),
                              top + dialogYToPixels(u.bottom - u.top, base)});
    }
    return p;
}

POINT centreIn(const RECT &area, int width, int height) {
    const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    return {area.left + (width < areaWidth ? (areaWidth - width) / 2 : 0),
            area.top + (height < areaHeight ? (areaHeight - height) / 2 : 0)};
}

const DialogFont *fontOf(const WindowRecord *w) {
    if (const DialogState *s = stateOf(w)) return s->font;
    if (w && w->parent)
        if (const DialogState *s = stateOf(findWindow(w->parent))) return s->font;
    return dialogFont(8);
}

} // namespace w32x

using namespace w32x;

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
#ifdef W32X_HAVE_RESOURCES
    const rc::DialogTemplate *t = display ? rc::findDialogTemplate(lpTemplateName) : nullptr;
    if (!t) return nullptr;
    registerDialogClass();
    auto *state = new DialogState;
    state->font = dialogFont((t->style & DS_SETFONT) ? t->pointSize : 8);

    std::vector<RECT> units;
    for (const rc::DialogControl &c : t->controls) units.push_back({c.x, c.y, c.x + c.cx, c.y + c.cy});
    const DialogPlacement placement = placeDialog(t->cx, t->cy, units, state->font->base);

    // The window: the client area plus whatever frame the layer draws.
    const DWORD style = t->style & ~WS_VISIBLE;
    const RECT frame = ownFrameFor(style, windowManagerRunning());
    const int width = placement.clientWidth + frame.left + frame.right;
    const int height = placement.clientHeight + frame.top + frame.bottom;
    POINT at;
    if (t->style & DS_CENTER) {
        // A window manager puts its frame's corner where the window's would
        // be; centre a frame like our own, the best guess of its size.
        const RECT guess = ownFrameFor(style, false);
        const int framedWidth = placement.clientWidth + guess.left + guess.right;
        const int framedHeight = placement.clientHeight + guess.top + guess.bottom;
        const RECT monitor = primaryMonitor(); // Win32 coordinates start at its corner
        at = centreIn({0, 0, monitor.right - monitor.left, monitor.bottom - monitor.top}, framedWidth, framedHeight);
    } else {
        // Template coordinates count from the owner's client area.
        const WindowRecord *owner = findWindow(hWndParent);
        const POINT origin = owner ? clientOrigin(topLevelOf(const_cast<WindowRecord *>(owner))) : POINT{0, 0};
        at = {origin.x + dialogXToPixels(t->x, state->font->base), origin.y + dialogYToPixels(t->y, state->font->base)};
    }
    const HWND dialog = CreateWindowExA(t->exStyle, DIALOG_CLASS, t->caption.c_str(), style, at.x, at.y, width, height,
                                        hWndParent, nullptr, hInstance, nullptr);
    WindowRecord *w = findWindow(dialog);
    if (!w) {
        delete state;
        return nullptr;
    }
    w->extra = state;

    for (size_t i = 0; i < t->controls.size(); ++i) {
        const rc::DialogControl &c = t->controls[i];
        const RECT &r = placement.controls[i];
        const int id = c.id & 0xFFFF; // a compiled DIALOG keeps 16-bit IDs
        const HWND control = CreateWindowExA(c.exStyle, c.className.c_str(), c.text.c_str(), c.style | WS_CHILD,
                                             r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), hInstance, nullptr);
        if (!control && !(t->style & DS_NOFAILCREATE)) {
            DestroyWindow(dialog);
            return nullptr;
        }
    }

    // The procedure comes in after creation and first hears WM_INITDIALOG,
    // with the control that would get the focus.
    w->dialogProc = lpDialogFunc;
    HWND focus = nullptr;
    for (WindowRecord *child : allWindows())
        if (child->parent == dialog && (child->style & WS_TABSTOP) && !(child->style & WS_DISABLED)) {
            focus = child->handle();
            break;
        }
    sendMessage(w, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), dwInitParam);
    if (!findWindow(dialog)) return nullptr;
    if (t->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
#else
    (void)hInstance, (void)lpTemplateName, (void)hWndParent, (void)lpDialogFunc, (void)dwInitParam;
    return nullptr; // a build without resources has no templates
#endif
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    WindowRecord *w = findWindow(hDlg);
    DialogState *state = stateOf(w);
    if (!state) return FALSE;
    state->result = nResult;
    if (state->ended) return TRUE;
    state->ended = true;
    ShowWindow(hDlg, SW_HIDE);
    postMessage(hDlg, DESTROY_ENDED_DIALOG, 0, 0);
    return TRUE;
}

