// The main window: a borderless popup over the whole screen, clipped to the
// centred picture, every point of which answers as a caption.
#include "appstate.h"
#include "shell/optionsdialog.h"
#include "shell/shell.h"
#include "shell/trace.h"

bool registerMainClass() {
    WNDCLASSA wc = {};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = appState.moduleInstance;
    wc.hIcon = LoadIconA(appState.moduleInstance, "caticon");
    wc.hCursor = NULL;
    wc.hbrBackground = NULL;
    wc.lpszMenuName = NULL;
    wc.lpszClassName = MAIN_WINDOW_NAME;
    return RegisterClassA(&wc) != 0;
}

bool createMainWindow() {
    appState.mainWindow = CreateWindowExA(0, MAIN_WINDOW_NAME, MAIN_WINDOW_NAME, WS_POPUP, 0, 0,
                                          appState.layout.screenWidth, appState.layout.screenHeight, NULL, NULL,
                                          appState.moduleInstance, NULL);
    return appState.mainWindow.value != nullptr;
}

void computeLayout() {
    // Heights first. placeImage centres with signed arithmetic, so a picture
    // larger than the screen shows its middle instead of vanishing.
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    placeImage(appState.layout, screenWidth, screenHeight);
}

void applyWindowRegion() {
    const ScreenLayout &l = appState.layout;
    SetWindowRgn(appState.mainWindow, CreateRectRgn(l.imageLeft, l.imageTop, l.imageRight, l.imageBottom), TRUE);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    if (message == WM_NCRBUTTONDOWN) openOptionsDialog();
    DefWindowProcA(hwnd, message, wParam, lParam);
    // 2 for every message: as the hit-test answer it is HTCAPTION, so the
    // whole picture drags the window and right-clicks arrive as non-client.
    TRACE_MESSAGE("main", message, wParam, HTCAPTION);
    return HTCAPTION;
}
