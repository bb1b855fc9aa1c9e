// The Options dialog: opening it from the main window, closing it, marking
// the current choices, and the window's part of each button's command (the
// settings and the rebuild are the core's).

#include "shell/optionsdialog.h"

#include "appstate.h"
#include "options.h"
#include "shell/picture.h"
#include "shell/trace.h"

void openOptionsDialog() {
    if (shellState.dialogOpen == 1) return;
    HWND dialog = CreateDialogParamA(shellState.moduleInstance, "Options", shellState.mainWindow, OptionsDialogProc, 0);
    // A dialog that could not be made is not open: the next right-click
    // tries again.
    if (!dialog) return;
    shellState.dialogOpen = 1;
    ShowWindow(dialog, SW_SHOW);
}

void showCurrentChoices(HWND dialog) {
    for (const OptionGroup &group : OPTION_GROUPS)
        CheckRadioButton(dialog, group.firstId, group.lastId, appState.settings.*group.choice);
}

OptionEffect runOptionClick(HWND dialog, int32_t id) {
    const OptionEffect effect = applyOptionCommand(id);
    const ScreenSize screen = screenSize();
    runRebuild(effect.rebuild, screen.width, screen.height);
    if (effect.rebuild == Rebuild::fullRebuild) applyWindowRegion();
    if (effect.markAll)
        showCurrentChoices(dialog);
    else if (effect.markFirst)
        CheckRadioButton(dialog, effect.markFirst, effect.markLast, id);
    return effect;
}

// The command of one button. The whole wParam is compared with the control
// IDs, so only BN_CLICKED (notification code 0 in the high word) matches.
static INT_PTR runOptionCommand(HWND dialog, WPARAM wParam) {
    if (wParam > 0xFFFF) return FALSE;
    const int32_t id = static_cast<int32_t>(wParam);
    runOptionClick(dialog, id);
    return id == ID_RESET ? TRUE : FALSE;
}

static INT_PTR handleDialogMessage(HWND dialog, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_CLOSE:
        // Destroyed, not ended: on Windows EndDialog only hides a modeless
        // dialog, and every hidden one would keep its window and its
        // controls' to the end of the process.
        shellState.dialogOpen = 0;
        DestroyWindow(dialog);
        return TRUE;
    case WM_INITDIALOG:
        showCurrentChoices(dialog);
        return TRUE;
    case WM_COMMAND:
        return runOptionCommand(dialog, wParam);
    }
    return FALSE;
}

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    const INT_PTR result = handleDialogMessage(dialog, message, wParam);
    TRACE_MESSAGE("dialog", message, wParam, result);
    return result;
}
