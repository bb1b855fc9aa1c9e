// The program's entry: the animation state first, then the window, then the loop.
#include "appstate.h"
#include "options.h"
#include "shell/shell.h"
#include "sys.h"

// A start-up failure: the block released, the line, and the exit code of
// the program's normal end (0xFFFFFFFF, seen as 255).
[[noreturn]] static void failStartup(const char *what) {
    releaseWorkBlock();
    exitWithError(0xFFFFFFFF, what);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Seeded from the clock, the block built, the picture placed on this screen.
    const ScreenSize screen = screenSize();
    startRun(std::nullopt, screen.width, screen.height);
    shellState.moduleInstance = GetModuleHandleA(NULL);
    if (!registerMainClass()) failStartup("cannot register the main window class");
    if (!createMainWindow()) failStartup("cannot create the main window");
    applyWindowRegion();
    ShowWindow(shellState.mainWindow, SW_SHOWNORMAL);
    runMainLoop();
}
