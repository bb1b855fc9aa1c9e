// The program's entry: the animation state first, then the window, then the loop.
#include <cstdio>

#include "appstate.h"
#include "options.h"
#include "shell/shell.h"

// A start-up failure: one line on standard error (on Windows also to the
// debugger, since a GUI program has no standard error unless it is
// redirected), then the program's one exit code.
[[noreturn]] static void failStartup(const char *what) {
    std::fprintf(stderr, "particles: %s\n", what);
#ifdef _WIN32
    OutputDebugStringA("particles: ");
    OutputDebugStringA(what);
    OutputDebugStringA("\n");
#endif
    releaseWorkBlock();
    ExitProcess(0xFFFFFFFF);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Seeded from the clock, the block built, the picture placed on this screen.
    const ScreenSize screen = screenSize();
    startRun(std::nullopt, screen.width, screen.height);
    appState.moduleInstance = GetModuleHandleA(NULL);
    if (!registerMainClass()) failStartup("cannot register the main window class");
    if (!createMainWindow()) failStartup("cannot create the main window");
    applyWindowRegion();
    ShowWindow(appState.mainWindow, SW_SHOWNORMAL);
    runMainLoop();
}
