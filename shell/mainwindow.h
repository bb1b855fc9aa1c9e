// The main window: a borderless popup over the whole screen, clipped to the
// centred picture, every point of which answers as a caption (mainwindow.cpp).
#pragma once

#include "platform/win32.h"

// Class name and title of the main window.
inline constexpr char MAIN_WINDOW_NAME[] = "Virudarazed's Particles";

// Registers the main window class with the module's icon; false when the
// class cannot be registered (or already is).
bool registerMainClass();

// Creates the invisible popup that covers the screen; false when it cannot.
bool createMainWindow();

// The screen changed (WM_DISPLAYCHANGE): the picture laid out on the screen
// as it is now, and the main window covering it.
void followScreen();

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
