// The program's entry: the animation state first, then the window, then the loop.
#include "appstate.h"
#include "shell/shell.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    seedRandom();
    rebuildWorkBlock();
    appState.moduleInstance = GetModuleHandleA(NULL);
    registerMainClass();
    computeLayout();
    createMainWindow();
    applyWindowRegion();
    ShowWindow(appState.mainWindow, SW_SHOWNORMAL);
    runMainLoop();
}
