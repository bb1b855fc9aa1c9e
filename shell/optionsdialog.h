// The Options dialog, opened by a right-click on the picture.
#pragma once

#include "platform/win32.h"

// Opens the dialog unless it is already open.
void openOptionsDialog();

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Marks the selected button of all eleven groups.
void showCurrentChoices(HWND dialog);
