// The Windows shell: the main window, its layout and region, the main loop
// and the presentation of each frame.
#pragma once

#include "platform/win32.h"

// The window side's part of the program's one record: the module, the main
// window, and whether the Options dialog is open. The core keeps the rest
// (core/appstate.h).
struct ShellState {
    HINSTANCE moduleInstance = NULL;
    HWND mainWindow = NULL;
    uint32_t dialogOpen = 0;
};
extern ShellState shellState;

// Class name and title of the main window.
inline constexpr char MAIN_WINDOW_NAME[] = "Virudarazed's Particles";

// Registers the main window class with the module's icon; false when the
// class cannot be registered (or already is).
bool registerMainClass();

// Creates the invisible popup that covers the screen; false when it cannot.
bool createMainWindow();

// The screen's size as the layout takes it, read anew each time (heights
// first, as the layout has always read them).
struct ScreenSize {
    int32_t width, height;
};
ScreenSize screenSize();

// Clips the main window to the image rectangle.
void applyWindowRegion();

// The screen changed (WM_DISPLAYCHANGE): the picture laid out on the screen
// as it is now, and the main window covering it.
void followScreen();

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Messages when there are any, otherwise one frame; never returns.
[[noreturn]] void runMainLoop();

// At most this many frames a second: between frames the loop waits for
// messages until the next frame's time and handles each as it comes; a frame
// more than a period late starts the next period from its own time, so a
// late loop never draws a burst to catch up. Never returns.
[[noreturn]] void runPacedLoop(uint32_t framesPerSecond);

// Draws the current image into the main window.
void presentFrame();
