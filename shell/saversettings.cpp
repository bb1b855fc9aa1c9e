// The screensaver's kept settings and its settings dialog.
//
// The file is a plain INI file, one key per group of the option table under
// [Options], each with its command-line word ("colours=ice-blue"), and the
// pace ("speed=30", frames a second). It is written through KERNEL32's
// profile functions into a file beside it, which then replaces it, so a
// program stopped half way leaves the old settings whole.
//
// The dialog is the Options dialog of particles.exe, from the same template,
// as a window of its own: the "Window size" group and "now!" are shown but
// disabled (the screensaver always fills its window, and no swarm runs
// here), and a "Speed" group is added below the others.
#include "shell/saversettings.h"

#include <cstring>
#include <string>

#include "appstate.h"
#include "options.h"
#include "shell/optionsdialog.h"
#include "shell/shell.h"

namespace {

constexpr char SECTION[] = "Options";
constexpr char SPEED_KEY[] = "speed";
constexpr uint32_t MAX_FPS = 1000;

// The "Speed" group's buttons, frames a second.
constexpr uint32_t SPEEDS[] = {10, 15, 20, 30, 60};
constexpr int SPEED_COUNT = sizeof SPEEDS / sizeof SPEEDS[0];
constexpr int32_t ID_SPEED_FIRST = 121;
constexpr int32_t ID_SPEED_LAST = ID_SPEED_FIRST + SPEED_COUNT - 1;

// The group box and the buttons, in dialog units, between the last groups
// (which end at 320) and the three lines about the program, which move down
// by the group's height.
constexpr int SPEED_TOP = 325, SPEED_HEIGHT = 30;

// The key of a group: its command-line option without the dashes.
const char *keyOf(const OptionGroup &group) { return group.option + 2; }

bool isWindowGroup(const OptionGroup &group) { return group.choice == &Settings::windowChoice; }

// %APPDATA%\particles, or "" when there is no such folder to name.
std::string settingsFolder() {
    char appData[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("APPDATA", appData, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(appData) + "\\particles";
}

std::string settingsFile(const std::string &folder) { return folder + "\\particles.ini"; }

uint32_t framesPerSecond = SAVER_DEFAULT_FPS;

void markSpeed(HWND dialog) {
    int32_t id = 0;
    for (int i = 0; i < SPEED_COUNT; ++i)
        if (SPEEDS[i] == framesPerSecond) id = ID_SPEED_FIRST + i;
    // A pace from the file that no button shows leaves them all unmarked.
    for (int32_t b = ID_SPEED_FIRST; b <= ID_SPEED_LAST; ++b)
        CheckDlgButton(dialog, b, b == id ? BST_CHECKED : BST_UNCHECKED);
}

// A button made as the template would make it, at a place in dialog units,
// in the dialog's font.
void addButton(HWND dialog, const char *text, int32_t id, DWORD style, RECT place) {
    MapDialogRect(dialog, &place);
    HWND button = CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, dialog,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), shellState.moduleInstance, NULL);
    if (button) SendMessageA(button, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
}

BOOL CALLBACK moveStaticDown(HWND child, LPARAM pixels) {
    char className[16];
    if (GetClassNameA(child, className, sizeof className) && _stricmp(className, "Static") == 0) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(NULL, GetParent(child), reinterpret_cast<POINT *>(&r), 2);
        SetWindowPos(child, NULL, r.left, r.top + static_cast<int>(pixels), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    return TRUE;
}

// The "Speed" group below the others, the lines about the program moved
// down to make room, the dialog taller by as much and still centred.
void addSpeedGroup(HWND dialog) {
    RECT height = {0, 0, 0, SPEED_HEIGHT};
    MapDialogRect(dialog, &height);
    EnumChildWindows(dialog, moveStaticDown, height.bottom);
    RECT outer;
    GetWindowRect(dialog, &outer);
    SetWindowPos(dialog, NULL, outer.left, outer.top - height.bottom / 2, outer.right - outer.left,
                 outer.bottom - outer.top + height.bottom, SWP_NOZORDER);
    addButton(dialog, "Speed (frames a second)", -1, BS_GROUPBOX, {5, SPEED_TOP, 125, SPEED_TOP + 25});
    for (int i = 0; i < SPEED_COUNT; ++i) {
        const int left = 10 + 23 * i;
        addButton(dialog, std::to_string(SPEEDS[i]).c_str(), ID_SPEED_FIRST + i,
                  BS_RADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), {left, SPEED_TOP + 11, left + 22, SPEED_TOP + 21});
    }
}

void disableWhatDoesNotApply(HWND dialog) {
    for (const OptionGroup &group : OPTION_GROUPS)
        if (isWindowGroup(group))
            for (int32_t id = group.firstId; id <= group.lastId; ++id) EnableWindow(GetDlgItem(dialog, id), FALSE);
    EnableWindow(GetDlgItem(dialog, ID_REPULSION_NOW), FALSE);
}

// The choices as they are now, into the file beside the kept one, which then
// takes its place. False when any step fails; the kept file is then as it was.
bool keepSettings(std::string &where) {
    const std::string folder = settingsFolder();
    if (folder.empty()) {
        where = "%APPDATA%";
        return false;
    }
    const std::string file = settingsFile(folder), next = file + ".new";
    where = file;
    if (!CreateDirectoryA(folder.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    DeleteFileA(next.c_str());
    bool written = true;
    for (const OptionGroup &group : OPTION_GROUPS) {
        if (isWindowGroup(group)) continue;
        const OptionButton *button = findOptionButton(appState.settings.*group.choice);
        if (button) written = written && WritePrivateProfileStringA(SECTION, keyOf(group), button->word, next.c_str());
    }
    written = written && WritePrivateProfileStringA(SECTION, SPEED_KEY, std::to_string(framesPerSecond).c_str(), next.c_str());
    // Whatever the system still holds of the file goes to the disk before
    // the file is moved.
    WritePrivateProfileStringA(NULL, NULL, NULL, next.c_str());
    if (written && MoveFileExA(next.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DeleteFileA(next.c_str());
    return false;
}

void closeSettings(HWND dialog) {
    std::string where;
    if (!keepSettings(where)) {
        const std::string text = "The settings could not be saved in " + where + ".";
        MessageBoxA(dialog, text.c_str(), "Options", MB_OK | MB_ICONWARNING);
    }
    DestroyWindow(dialog);
    PostQuitMessage(0);
}

// A button's command: the core's, as in the program's dialog, on the screen
// of the last layout; "Reset to default" also resets the pace, and the
// window size stays "desktop".
INT_PTR runSettingsCommand(HWND dialog, WPARAM wParam) {
    if (wParam > 0xFFFF) return FALSE;
    const int32_t id = static_cast<int32_t>(wParam);
    if (id == IDOK || id == IDCANCEL) {
        closeSettings(dialog);
        return TRUE;
    }
    if (id >= ID_SPEED_FIRST && id <= ID_SPEED_LAST) {
        framesPerSecond = SPEEDS[id - ID_SPEED_FIRST];
        markSpeed(dialog);
        return TRUE;
    }
    const OptionGroup *group = nullptr;
    if (id == ID_REPULSION_NOW || (findOptionButton(id, &group) && isWindowGroup(*group))) return TRUE;
    const OptionEffect effect = clickOption(id);
    if (id == ID_RESET) {
        clickOption(ID_WINDOW_DESKTOP);
        framesPerSecond = SAVER_DEFAULT_FPS;
        markSpeed(dialog);
    }
    if (effect.markAll)
        showCurrentChoices(dialog);
    else if (effect.markFirst)
        CheckRadioButton(dialog, effect.markFirst, effect.markLast, id);
    return TRUE;
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        addSpeedGroup(dialog);
        disableWhatDoesNotApply(dialog);
        showCurrentChoices(dialog);
        markSpeed(dialog);
        return TRUE;
    case WM_COMMAND:
        return runSettingsCommand(dialog, wParam);
    case WM_CLOSE:
        closeSettings(dialog);
        return TRUE;
    }
    return FALSE;
}

} // namespace

SaverSettings readSaverSettings() {
    SaverSettings saved;
    const std::string folder = settingsFolder();
    if (folder.empty()) return saved;
    const std::string file = settingsFile(folder);
    char value[64];
    for (int g = 0; g < OPTION_GROUP_COUNT; ++g) {
        const OptionGroup &group = OPTION_GROUPS[g];
        if (isWindowGroup(group)) {
            saved.choices.chosen[g] = ID_WINDOW_DESKTOP;
            continue;
        }
        GetPrivateProfileStringA(SECTION, keyOf(group), "", value, sizeof value, file.c_str());
        saved.choices.chosen[g] = buttonByWord(group, value);
    }
    GetPrivateProfileStringA(SECTION, SPEED_KEY, "", value, sizeof value, file.c_str());
    uint32_t fps = 0;
    if (parseDecimal(value, MAX_FPS, fps) && fps > 0) saved.framesPerSecond = fps;
    return saved;
}

void runSaverSettings(HWND owner) {
    const SaverSettings saved = readSaverSettings();
    framesPerSecond = saved.framesPerSecond;
    // The settings live in the core's record, as the program's dialog keeps
    // them, so that its commands, guards and "Reset to default" are the
    // program's own.
    startRun(std::nullopt, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    applyStartChoices(saved.choices);
    HWND dialog = CreateDialogParamA(shellState.moduleInstance, "Options", owner, SettingsDialogProc, 0);
    if (!dialog) ExitProcess(0);
    ShowWindow(dialog, SW_SHOW);
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        if (IsDialogMessageA(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    releaseWorkBlock();
    ExitProcess(0);
}
