// The main window: a borderless popup over the whole screen, clipped to the
// centred picture, every point of which answers as a caption.
#include "appstate.h"
#include "options.h"
#include "shell/mainwindow.h"
#include "shell/optionsdialog.h"
#include "shell/picture.h"
#include "shell/trace.h"

bool registerMainClass() {
    WNDCLASSA wc = {};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = shellState.moduleInstance;
    wc.hIcon = LoadIconA(shellState.moduleInstance, "caticon");
    wc.hCursor = NULL;
    wc.hbrBackground = NULL;
    wc.lpszMenuName = NULL;
    wc.lpszClassName = MAIN_WINDOW_NAME;
    return RegisterClassA(&wc) != 0;
}

bool createMainWindow() {
    shellState.mainWindow = CreateWindowExA(0, MAIN_WINDOW_NAME, MAIN_WINDOW_NAME, WS_POPUP, 0, 0,
                                          appState.layout.screenWidth, appState.layout.screenHeight, NULL, NULL,
                                          shellState.moduleInstance, NULL);
    return shellState.mainWindow != NULL;
}

void followScreen() {
    RECT window;
    if (!GetWindowRect(shellState.mainWindow, &window)) return;
    const ScreenLayout before = appState.layout;
    const ScreenSize screen = screenSize();
    if (!followScreenSize(screen.width, screen.height)) return;
    // The window covers the screen again. Where it still starts at the
    // screen's corner the picture is centred on the new screen; a picture
    // dragged elsewhere keeps its corner where it was.
    int x = 0, y = 0;
    if (window.left != 0 || window.top != 0) {
        x = window.left + before.imageLeft - appState.layout.imageLeft;
        y = window.top + before.imageTop - appState.layout.imageTop;
    }
    MoveWindow(shellState.mainWindow, x, y, screen.width, screen.height, TRUE);
    applyWindowRegion();
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    if (message == WM_NCRBUTTONDOWN) openOptionsDialog();
    if (message == WM_DISPLAYCHANGE) followScreen();
    const LRESULT byDefault = DefWindowProcA(hwnd, message, wParam, lParam);
    // A press on the picture while another window is active (the dialog,
    // after a click on it) first asks whether to activate the picture and
    // whether to keep the press. 2 there is MA_ACTIVATEANDEAT: the press is
    // discarded, so the first drag or right-click on an inactive picture
    // would do nothing. Wine also asks before it honours the window manager's
    // close of a window that is not active (hit-test HTCLOSE) and drops the
    // close on that answer. The default answer keeps the press and the close
    // (under Wine: MA_NOACTIVATE for a left press on the caption, so the drag
    // starts, MA_ACTIVATE otherwise). Our X11 layer never asks.
    if (message == WM_MOUSEACTIVATE) {
        TRACE_MESSAGE("main", message, wParam, byDefault);
        return byDefault;
    }
    // Default handling of a caption drag runs a message loop of its own until
    // the button is released. A close that arrives meanwhile destroys the
    // window inside that loop, and Wine's loop takes the WM_QUIT for itself,
    // which would leave the program running without a window. Post it once
    // more when the window is gone; a second post changes nothing.
    if (!IsWindow(hwnd)) PostQuitMessage(0);
    // 2 for every other message: as the hit-test answer it is HTCAPTION, so
    // the whole picture drags the window and right-clicks arrive as
    // non-client.
    TRACE_MESSAGE("main", message, wParam, HTCAPTION);
    return HTCAPTION;
}
