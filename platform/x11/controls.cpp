// The controls of dialogs: the "Button" class (push buttons, plain radio
// buttons, group boxes) and the "Static" class (text), each an X child window
// that draws itself with the dialog's font, and the dialog calls that mark
// buttons. A click on a button, press and release on it, sends WM_COMMAND
// with its ID and BN_CLICKED to the parent; a plain radio button is only
// marked by the program (CheckRadioButton), never by the click itself.
#include <algorithm>

#include "controls.h"
#include "dialog.h"
#include "display.h"
#include "messages.h"
#include "ownframe.h"
#include "paint.h"
#include "text.h"
#include "window.h"

namespace w32x {
namespace {

constexpr char BUTTON_CLASS[] = "Button";
constexpr char STATIC_CLASS[] = "Static";
// Sizes at 96 dpi.
constexpr int RADIO_DIAMETER = 13;
constexpr int RADIO_DOT = 5;
constexpr int RADIO_TEXT_GAP = 2;
constexpr int GROUP_TEXT_LEFT = 8;

struct ButtonState {
    WPARAM check = BST_UNCHECKED;
    bool pressed = false; // the left button went down on it and is still down
};

// The text as shown: "&x" underlines x in Windows, "&&" is one "&". We draw
// no underline, only drop the marks.
std::string shownText(const WindowRecord *w, bool prefixes) {
    if (!prefixes) return w->text;
    std::string shown;
    for (size_t i = 0; i < w->text.size(); ++i) {
        if (w->text[i] == '&' && i + 1 < w->text.size()) ++i;
        shown += w->text[i];
    }
    return shown;
}

RECT wholeOf(const WindowRecord *w) { return {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}; }

bool isStatic(const WindowRecord *w) { return w->windowClass && w->windowClass->name == STATIC_CLASS; }

void paintButton(WindowRecord *w, const ButtonState &state) {
    Canvas canvas;
    if (!beginCanvas(canvas, w)) return;
    const RECT all = wholeOf(w), room = captionRoom(w);
    const DialogFont *font = fontOf(w);
    const std::string text = shownCaption(w);
    const int textW = textWidth(font, text);
    fillRect(canvas, all, FACE_COLOUR);
    switch (w->style & BS_TYPEMASK) {
    case BS_GROUPBOX: {
        // The frame runs through the middle of the caption's line.
        drawEtchedFrame(canvas, {0, font->height / 2, all.right, all.bottom});
        if (!text.empty()) {
            const int right = std::min<int>(room.right, room.left + textW + 4);
            fillRect(canvas, {room.left - 2, 0, right, font->height}, FACE_COLOUR);
            drawText(canvas, font, room.left, 0, text, TEXT_COLOUR, {room.left, 0, right, font->height});
        }
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        // The circle grows with the font, as the text beside it does.
        const int diameter = scaleToDpi(RADIO_DIAMETER), dot = scaleToDpi(RADIO_DOT), ring = scaleToDpi(1);
        const int top = (all.bottom - diameter) / 2;
        // A grey ring around a white well; a dark dot in it when checked.
        fillCircle(canvas, 0, top, diameter, SHADOW_COLOUR);
        fillCircle(canvas, ring, top + ring, diameter - 2 * ring, state.pressed ? FACE_COLOUR : HIGHLIGHT_COLOUR);
        if (state.check == BST_CHECKED) {
            const int at = (diameter - dot) / 2;
            fillCircle(canvas, at, top + at, dot, TEXT_COLOUR);
        }
        drawText(canvas, font, room.left, (all.bottom - font->height) / 2, text, TEXT_COLOUR, room);
        break;
    }
    default: { // push buttons
        drawEdge(canvas, all, !state.pressed);
        const int shift = state.pressed ? 1 : 0;
        drawText(canvas, font, (all.right - textW) / 2 + shift, (all.bottom - font->height) / 2 + shift, text,
                 TEXT_COLOUR, room);
        break;
    }
    }
    endCanvas(canvas);
}

void paintStatic(WindowRecord *w) {
    Canvas canvas;
    if (!beginCanvas(canvas, w)) return;
    const RECT all = wholeOf(w);
    const DialogFont *font = fontOf(w);
    const std::string text = shownCaption(w);
    const int textW = textWidth(font, text);
    fillRect(canvas, all, FACE_COLOUR);
    int left = 0;
    switch (w->style & 0x1F) { // the static's kind
    case SS_CENTER: left = (all.right - textW) / 2; break;
    case SS_RIGHT: left = all.right - textW; break;
    default: break;
    }
    drawText(canvas, font, left, 0, text, TEXT_COLOUR, captionRoom(w));
    endCanvas(canvas);
}

void faceBackground(const WindowRecord *w) { XSetWindowBackground(display, w->xWindow, pixelOf(FACE_COLOUR)); }

// What buttons and text answer alike: a paint when asked for, a repaint for
// a new text, the rest as any window does.
template <class Paint>
LRESULT paintOrDefault(WindowRecord *w, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, Paint paint) {
    if (message == WM_PAINT) {
        w->paintPending = false;
        paint();
        return 0;
    }
    if (message == WM_SETTEXT) InvalidateRect(hwnd, nullptr, FALSE);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord *w = findWindow(hwnd);
    if (!w) return 0;
    auto *state = static_cast<ButtonState *>(w->extra);
    switch (message) {
    case WM_NCCREATE:
        w->extra = new ButtonState;
        faceBackground(w);
        return TRUE;
    case WM_NCDESTROY:
        delete state;
        w->extra = nullptr;
        return 0;
    case WM_NCHITTEST:
        // A group box takes no clicks: its buttons are windows of their own
        // above it, and the layer drops a transparent hit (events.cpp), as
        // the dialog beneath would do nothing with it either.
        if ((w->style & BS_TYPEMASK) == BS_GROUPBOX) return HTTRANSPARENT;
        break;
    case WM_LBUTTONDOWN:
        state->pressed = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        if (!state->pressed) return 0;
        state->pressed = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        RECT client;
        GetClientRect(hwnd, &client);
        const int x = xFromLParam(lParam), y = yFromLParam(lParam);
        const bool onIt = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
        // A hidden dialog (one that has ended) takes no more clicks.
        if (onIt && IsWindowVisible(hwnd))
            SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->controlId, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case BM_GETCHECK:
        return static_cast<LRESULT>(state->check);
    case BM_SETCHECK:
        if (state->check != wParam) {
            state->check = wParam;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    default:
        break;
    }
    return paintOrDefault(w, hwnd, message, wParam, lParam, [&] { paintButton(w, *state); });
}

LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord *w = findWindow(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE:
        faceBackground(w);
        return TRUE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        break;
    }
    return paintOrDefault(w, hwnd, message, wParam, lParam, [&] { paintStatic(w); });
}

} // namespace

RECT captionRoom(const WindowRecord *w) {
    const RECT all = wholeOf(w);
    if (isStatic(w)) return all;
    switch (w->style & BS_TYPEMASK) {
    case BS_GROUPBOX:
        return {scaleToDpi(GROUP_TEXT_LEFT), 0, all.right - 2, fontOf(w)->height};
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        // Beside the circle, which grows with the font as the text does.
        return {scaleToDpi(RADIO_DIAMETER) + scaleToDpi(RADIO_TEXT_GAP), 0, all.right, all.bottom};
    default: // push buttons: inside the edge
        return {2, 2, all.right - 2, all.bottom - 2};
    }
}

std::string shownCaption(const WindowRecord *w) { return shownText(w, !isStatic(w) || !(w->style & SS_NOPREFIX)); }

void registerControlClasses() {
    const std::pair<const char *, WNDPROC> classes[] = {{BUTTON_CLASS, buttonProc}, {STATIC_CLASS, staticProc}};
    for (const auto &[name, proc] : classes) {
        if (findClass(name)) continue;
        WNDCLASSA wc = {};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
}

} // namespace w32x

using namespace w32x;

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item) return FALSE;
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!findWindow(hDlg)) return FALSE;
    // The children in the range, whatever their order in the dialog.
    std::vector<WindowRecord *> inRange;
    for (WindowRecord *w : allWindows())
        if (w->parent == hDlg && w->controlId >= nIDFirstButton && w->controlId <= nIDLastButton) inRange.push_back(w);
    for (WindowRecord *w : inRange)
        sendMessage(w, BM_SETCHECK, w->controlId == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
