// The Options dialog: opening it from the main window, closing it, marking
// the current choices, and running the command behind each button.

#include "dialog.h"

#include "appstate.h"
#include "options.h"
#include "shell/shell.h"
#include "shell/trace.h"

void openOptionsDialog() {
    if (appState.dialogOpen == 1) return;
    appState.dialogOpen = 1;
    HWND dialog = CreateDialogParamA(appState.moduleInstance, "Options", appState.mainWindow, OptionsDialogProc, 0);
    ShowWindow(dialog, SW_SHOW);
}

void showCurrentChoices(HWND dialog) {
    for (const OptionGroup &group : OPTION_GROUPS)
        CheckRadioButton(dialog, group.firstId, group.lastId, appState.settings.*group.choice);
}

// The command of one button: the settings change in the core, the rebuilds
// that need the window happen here, then the new choice is marked.
static INT_PTR runOptionCommand(HWND dialog, WPARAM wParam) {
    const OptionEffect effect = applyOptionCommand(static_cast<uint32_t>(wParam));
    if (effect.rebuild == Rebuild::fullRebuild) {
        releaseWorkBlock();
        computeLayout();
        rebuildWorkBlock();
        applyWindowRegion();
    } else {
        runCoreRebuild(effect.rebuild);
    }
    if (effect.markAll)
        showCurrentChoices(dialog);
    else if (effect.markFirst)
        CheckRadioButton(dialog, effect.markFirst, effect.markLast, static_cast<int>(wParam));
    return effect.result ? TRUE : FALSE;
}

static INT_PTR handleDialogMessage(HWND dialog, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_CLOSE:
        EndDialog(dialog, 0);
        appState.dialogOpen = 0;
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
