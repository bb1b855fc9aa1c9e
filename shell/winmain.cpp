// The program's entry: the animation state first, then the window, then the loop.
#include "appstate.h"
#include "commandline.h"
#include "options.h"
#include "shell/shell.h"
#include "sys.h"
#ifdef _WIN32
#include "shell/screensaver.h"
#endif

// A start-up failure: the block released, the line, and the exit code of
// the program's normal end (0xFFFFFFFF, seen as 255).
[[noreturn]] static void failStartup(const char *what) {
    releaseWorkBlock();
    exitWithError(0xFFFFFFFF, what);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
#ifdef _WIN32
    // particles.scr, the same module under the screensaver's name.
    if (startedAsScreensaver()) runScreensaver(commandLine);
#else
    (void)commandLine;
#endif
    // Seeded from the clock (or as the command line says), the block built,
    // the picture placed on this screen, then the settings the command line
    // chose, if any.
    const ScreenSize screen = screenSize();
    startRun(runOptions.start.seed, screen.width, screen.height);
    applyStartChoices(runOptions.start);
    shellState.moduleInstance = GetModuleHandleA(NULL);
    if (!registerMainClass()) failStartup("cannot register the main window class");
    if (!createMainWindow()) failStartup("cannot create the main window");
    applyWindowRegion();
    ShowWindow(shellState.mainWindow, SW_SHOWNORMAL);
    if (runOptions.framesPerSecond) runPacedLoop(runOptions.framesPerSecond);
    runMainLoop();
}
