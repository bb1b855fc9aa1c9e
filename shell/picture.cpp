/*
 * Clips the main window to the core's layout as it stands, so a changed layout needs
 * applyWindowRegion called again.
 */
#include "shell/picture.h"

#include "appstate.h"

ShellState shellState;

ScreenSize screenSize() {
    const int32_t height = GetSystemMetrics(SM_CYSCREEN);
    const int32_t width = GetSystemMetrics(SM_CXSCREEN);
    return {width, height};
}

void applyWindowRegion() {
    if (!shellState.mainWindow) return;
    const ScreenLayout &l = appState.layout;
    // Once set, the region belongs to the system, so it is not deleted here.
    SetWindowRgn(shellState.mainWindow, CreateRectRgn(l.imageLeft, l.imageTop, l.imageRight, l.imageBottom), TRUE);
}
