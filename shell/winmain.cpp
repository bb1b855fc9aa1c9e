// The program's entry: the command line read (Linux) and the place made, the
// animation state, then the window, then the loop.
#include "appstate.h"
#include "commandline.h"
#include "options.h"
#include "shell/mainloop.h"
#include "shell/mainwindow.h"
#include "shell/picture.h"
#include "shell/program.h"
#include "run.h"
#include "sys.h"
#ifdef _WIN32
#include "shell/screensaver.h"
#else
#include <cstdlib>

#include "shell/programoptions.h"
#endif

// A start-up failure: the block released, the line, and the exit code of
// the program's normal end (0xFFFFFFFF, seen as 255).
[[noreturn]] static void failStartup(const char *what) {
    releaseWorkBlock();
    exitWithError(0xFFFFFFFF, what);
}

[[noreturn]] void runProgram(const StartChoices &start, uint32_t framesPerSecond) {
    // Seeded from the clock (or as the command line says), the block built,
    // the picture placed on this screen, then the settings the command line
    // chose, if any.
    const ScreenSize screen = screenSize();
    startRun(start.seed, screen.width, screen.height);
    applyStartChoices(start);
    shellState.moduleInstance = GetModuleHandleA(NULL);
    if (!registerMainClass()) failStartup("cannot register the main window class");
    if (!createMainWindow()) failStartup("cannot create the main window");
    applyWindowRegion();
    ShowWindow(shellState.mainWindow, SW_SHOWNORMAL);
    if (framesPerSecond) runPacedLoop(framesPerSecond);
    runMainLoop();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
#ifdef _WIN32
    // particles.scr, the same module under the screensaver's name.
    if (startedAsScreensaver()) runScreensaver(commandLine);
    // particles.exe takes no arguments: it starts as it always has.
    runProgram(StartChoices{}, 0);
#else
    (void)commandLine;
    int argc = 0;
    char *const *argv = GetArgumentsA(&argc);
    ProgramOptions options = readProgramOptions(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    const uint32_t framesPerSecond = prepareThePlace(options);
    runProgram(options.start, framesPerSecond);
#endif
}
