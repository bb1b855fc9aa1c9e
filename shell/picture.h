// The picture's window on the screen, as the main window, the dialogs and
// the loop all need it: the window side's record, the screen's size as the
// layout takes it, and the main window's clip to the picture (picture.cpp).
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The window side's part of the program's state: the module, the main
// window, and whether the Options dialog is open. The core keeps the rest
// (core/appstate.h).
struct ShellState {
    HINSTANCE moduleInstance = NULL;
    HWND mainWindow = NULL;
    uint32_t dialogOpen = 0;
};
extern ShellState shellState;

// The screen's size as the layout takes it, read anew each time (heights
// first, as the layout has always read them).
struct ScreenSize {
    int32_t width, height;
};
ScreenSize screenSize();

// Clips the main window to the image rectangle; nothing without one.
void applyWindowRegion();
