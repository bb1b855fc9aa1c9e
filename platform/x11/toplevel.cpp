// What a top-level's X window tells the window manager: its title, class,
// input and state hints, protocols, PID, Motif hints (what it may do and
// which buttons its frame shows) and icon.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include "display.h"
#include "module.h"
#include "window.h"

namespace w32x {
namespace {

// The Motif hints record: flags, functions, decorations, input mode, status.
constexpr unsigned long MWM_HINTS_FUNCTIONS = 1ul << 0, MWM_HINTS_DECORATIONS = 1ul << 1;
constexpr unsigned long MWM_FUNC_RESIZE = 1ul << 1, MWM_FUNC_MOVE = 1ul << 2, MWM_FUNC_MINIMIZE = 1ul << 3,
                        MWM_FUNC_MAXIMIZE = 1ul << 4, MWM_FUNC_CLOSE = 1ul << 5;
constexpr unsigned long MWM_DECOR_BORDER = 1ul << 1, MWM_DECOR_RESIZEH = 1ul << 2, MWM_DECOR_TITLE = 1ul << 3,
                        MWM_DECOR_MENU = 1ul << 4, MWM_DECOR_MINIMIZE = 1ul << 5, MWM_DECOR_MAXIMIZE = 1ul << 6;

} // namespace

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

} // namespace w32x
