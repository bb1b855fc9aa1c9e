// The Options dialog, opened by a right-click on the picture.
#pragma once

#include <cstdint>

#include "options.h"
#include "platform/win32.h"

// Opens the dialog unless it is already open.
void openOptionsDialog();

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Marks the selected button of all eleven groups.
void showCurrentChoices(HWND dialog);

// A click on one of the option buttons, as both the program's dialog and
// the screensaver's settings dialog run it: the core's command, its rebuild
// on the screen as it is now, the main window's new region (when there is
// one), then the new choice marked.
OptionEffect runOptionClick(HWND dialog, int32_t id);
