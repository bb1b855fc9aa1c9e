// The screensaver's kept settings and its settings dialog.
//
// The file is a plain INI file, one key per group of the option table under
// [Options], each with its command-line word ("colours=ice-blue"), and the
// pace ("speed=30", frames a second). It is read through KERNEL32's profile
// functions. It is written whole: the text is made in memory, written to a
// temporary file beside it that is named after the process
// (particles.ini.PID.tmp, so two dialogs closing at once never share one),
// flushed to the disk, and then moved over the kept file in one step. Every
// step's result is checked; when one fails (a full disk, a file-size limit)
// the temporary file goes and the kept file stays as it was. A process ended
// in the middle leaves the old file whole and at most its temporary file,
// which the next save removes once that process no longer runs (and the
// uninstaller in any case).
//
// The dialog is the Options dialog of particles.exe, from the same template,
// as a window of its own: the "Window size" group and "now!" are shown but
// disabled (the screensaver always fills its window, and no swarm runs
// here), and a "Speed" group is added below the others.
#include "shell/saversettings.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "appstate.h"
#include "options.h"
#include "run.h"
#include "shell/mainloop.h"
#include "shell/optionsdialog.h"
#include "shell/picture.h"

namespace {

constexpr char SECTION[] = "Options";
constexpr char SPEED_KEY[] = "speed";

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

// The settings as the file holds them: [Options], then one key a line.
std::string settingsText() {
    std::string text = std::string("[") + SECTION + "]\r\n";
    for (const OptionGroup &group : OPTION_GROUPS) {
        if (isWindowGroup(group)) continue;
        if (const OptionButton *button = findOptionButton(appState.settings.*group.choice))
            text += std::string(keyOf(group)) + "=" + button->word + "\r\n";
    }
    return text + SPEED_KEY + "=" + std::to_string(framesPerSecond) + "\r\n";
}

constexpr char TEMP_SUFFIX[] = ".tmp";

// The temporary file of process `pid` beside the kept one.
std::string tempFile(const std::string &file, DWORD pid) { return file + "." + std::to_string(pid) + TEMP_SUFFIX; }

// Whether process `pid` is known to have ended: no process has that ID any more,
// or its handle says so. A process this one may not look at still runs.
bool processEnded(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Removes the temporary files that saves cut short left in `folder`: those
// named after processes that have ended. Another dialog's, saving now, stays.
void removeStrayTempFiles(const std::string &folder, const std::string &file) {
    const std::string prefix = file.substr(folder.size() + 1) + ".";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((file + ".*" + TEMP_SUFFIX).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // The pattern also matches names that are not "particles.ini.PID.tmp".
        const std::string name = found.cFileName;
        constexpr size_t suffixLength = sizeof TEMP_SUFFIX - 1;
        if (name.size() <= prefix.size() + suffixLength || _strnicmp(name.c_str(), prefix.c_str(), prefix.size()) != 0)
            continue;
        const size_t suffixAt = name.size() - suffixLength;
        uint32_t pid = 0;
        if (_stricmp(name.c_str() + suffixAt, TEMP_SUFFIX) != 0 ||
            !parseDecimal(name.substr(prefix.size(), suffixAt - prefix.size()).c_str(), UINT32_MAX, pid))
            continue;
        if (pid != GetCurrentProcessId() && processEnded(pid)) DeleteFileA((folder + "\\" + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// `text` as the whole of a new file at `path`, on the disk when this returns
// true. A write that takes fewer bytes goes on with the rest; one that takes
// none, or fails, is a failure, and so is a failed flush or close.
bool writeWholeFile(const std::string &path, const std::string &text) {
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        DWORD written = 0;
        ok = WriteFile(out, text.data() + done, static_cast<DWORD>(text.size() - done), &written, NULL) && written > 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(out);
    const DWORD error = GetLastError();
    if (!CloseHandle(out)) return false;
    SetLastError(error);
    return ok;
}

// How long a replace that is refused is tried again: the other dialog's
// move, or a screensaver reading the file, holds it for a moment.
constexpr int REPLACE_TRIES = 40;
constexpr DWORD REPLACE_PAUSE_MS = 25;

bool replaceFile(const std::string &from, const std::string &to) {
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == REPLACE_TRIES) return false;
        Sleep(REPLACE_PAUSE_MS);
    }
}

// The choices as they are now, into this process's temporary file, which
// then takes the kept file's place. False when any step fails, with the
// system's error code in `error`; the kept file is then as it was.
bool keepSettings(std::string &where, DWORD &error) {
    error = 0;
    const std::string folder = settingsFolder();
    if (folder.empty()) {
        where = "%APPDATA%";
        return false;
    }
    const std::string file = settingsFile(folder), temp = tempFile(file, GetCurrentProcessId());
    where = file;
    if (!CreateDirectoryA(folder.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = GetLastError();
        return false;
    }
    removeStrayTempFiles(folder, file);
    if (writeWholeFile(temp, settingsText()) && replaceFile(temp, file)) return true;
    error = GetLastError();
    DeleteFileA(temp.c_str());
    return false;
}

// The system's words for an error code, without the line end, or "".
std::string errorText(DWORD error) {
    char text[256] = "";
    DWORD length = error ? FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, text,
                                          sizeof text, NULL)
                         : 0;
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
    return std::string(text, length);
}

void closeSettings(HWND dialog) {
    std::string where;
    DWORD error = 0;
    if (!keepSettings(where, error)) {
        const std::string reason = errorText(error);
        const std::string text = "The settings could not be saved in " + where + "." +
                                 (reason.empty() ? "" : "\n" + reason) + "\nThe settings kept before are unchanged.";
        MessageBoxA(dialog, text.c_str(), "Options", MB_OK | MB_ICONWARNING);
    }
    DestroyWindow(dialog);
    PostQuitMessage(0);
}

// A button's command: the program's dialog's click; "Reset to default" also
// resets the pace, and the window size stays "desktop".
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
    runOptionClick(dialog, id);
    if (id == ID_RESET) {
        runOptionClick(dialog, ID_WINDOW_DESKTOP);
        framesPerSecond = SAVER_DEFAULT_FPS;
        markSpeed(dialog);
    }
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
    if (parseDecimal(value, MAX_FRAMES_PER_SECOND, fps) && fps > 0) saved.framesPerSecond = fps;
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
