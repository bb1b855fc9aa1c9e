// The screensaver's two drawing modes. Both show the picture as the
// "desktop" window size shows it on a screen, filling their window, at a
// pace of their own between frames:
//   /s        one topmost popup over the whole virtual screen (every
//             monitor), no cursor; the first key, button, or a move of the
//             mouse by more than a few pixels ends it. A second /s while one
//             runs starts nothing.
//   /p HWND   a child filling that window's client area, at zoom 1x; it
//             ends when its parent goes away.
// Both take the kept settings (shell/saversettings.cpp), read anew at every
// start, and their pace. /c, /c:HWND or no argument at all opens the
// settings dialog instead.
#include "shell/screensaver.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "appstate.h"
#include "options.h"
#include "run.h"
#include "shell/saversettings.h"
#include "shell/mainloop.h"
#include "shell/mainwindow.h"
#include "shell/picture.h"

namespace {

constexpr char SAVER_CLASS[] = "Virudarazed's Particles Screensaver";
// A mouse that moves by more than this many pixels from where it first was
// ends the full-screen mode; less is a table's tremor.
constexpr int MOUSE_SLACK = 4;

bool fullScreen = false;
bool pointerKnown = false;
POINT firstPointer = {};

LRESULT CALLBACK SaverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SETCURSOR:
        if (fullScreen) {
            SetCursor(NULL);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (fullScreen) PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (fullScreen) {
            const POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (!pointerKnown) {
                pointerKnown = true;
                firstPointer = at;
            } else if (std::abs(at.x - firstPointer.x) > MOUSE_SLACK || std::abs(at.y - firstPointer.y) > MOUSE_SLACK) {
                PostMessageA(hwnd, WM_CLOSE, 0, 0);
            }
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool registerSaverClass() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = shellState.moduleInstance;
    wc.hIcon = LoadIconA(shellState.moduleInstance, "caticon");
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SAVER_CLASS;
    return RegisterClassA(&wc) != 0;
}

// The picture with the kept settings, as "desktop" fills a screen of this
// size (at 1x for the preview); the pace to show it at.
uint32_t startPicture(int32_t width, int32_t height, bool preview) {
    SaverSettings saved = readSaverSettings();
    if (preview) {
        const OptionGroup *zoom = nullptr;
        findOptionButton(ID_ZOOM_1X, &zoom);
        saved.choices.chosen[zoom - OPTION_GROUPS] = ID_ZOOM_1X;
    }
    startRun(std::nullopt, width, height);
    applyStartChoices(saved.choices);
    return saved.framesPerSecond;
}

[[noreturn]] void runFullScreen() {
    // One full-screen saver at a time: the system may start a second.
    CreateMutexA(NULL, TRUE, "Virudarazed's Particles full screen");
    if (GetLastError() == ERROR_ALREADY_EXISTS) ExitProcess(0);
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const uint32_t framesPerSecond = startPicture(width, height, false);
    fullScreen = true;
    if (!registerSaverClass()) ExitProcess(0);
    shellState.mainWindow = CreateWindowExA(WS_EX_TOPMOST, SAVER_CLASS, MAIN_WINDOW_NAME, WS_POPUP | WS_VISIBLE, x, y,
                                            width, height, NULL, NULL, shellState.moduleInstance, NULL);
    if (!shellState.mainWindow) ExitProcess(0);
    // The keys come here, whatever had them before.
    SetForegroundWindow(shellState.mainWindow);
    ShowCursor(FALSE);
    runPacedLoop(framesPerSecond);
}

[[noreturn]] void runPreview(HWND parent) {
    RECT client;
    if (!IsWindow(parent) || !GetClientRect(parent, &client) || client.right <= 0 || client.bottom <= 0) ExitProcess(0);
    const uint32_t framesPerSecond = startPicture(client.right, client.bottom, true);
    if (!registerSaverClass()) ExitProcess(0);
    // A child goes with its parent, so the preview's end is its parent's.
    shellState.mainWindow = CreateWindowExA(0, SAVER_CLASS, MAIN_WINDOW_NAME, WS_CHILD | WS_VISIBLE, 0, 0,
                                            client.right, client.bottom, parent, NULL, shellState.moduleInstance, NULL);
    if (!shellState.mainWindow) ExitProcess(0);
    runPacedLoop(framesPerSecond);
}

// "/p 1234", "/p:1234", "-p 1234": the handle, or NULL when it is not one.
HWND windowNamed(const char *text) {
    while (*text == ' ' || *text == ':') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return NULL;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    while (*end == ' ') ++end;
    if (*end || value == 0 || value > UINTPTR_MAX) return NULL;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

} // namespace

bool startedAsScreensaver() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    return length >= 4 && length < MAX_PATH && _stricmp(path + length - 4, ".scr") == 0;
}

void runScreensaver(const char *commandLine) {
    shellState.moduleInstance = GetModuleHandleA(NULL);
    const char *at = commandLine ? commandLine : "";
    while (*at == ' ') ++at;
    const char mode = (*at == '/' || *at == '-') ? static_cast<char>(std::tolower(static_cast<unsigned char>(at[1]))) : 0;
    if (mode == 's') {
        const char *rest = at + 2;
        while (*rest == ' ') ++rest;
        if (!*rest) runFullScreen();
    } else if (mode == 'p') {
        if (HWND parent = windowNamed(at + 2)) runPreview(parent);
    } else if (mode == 'c') {
        // The settings over the window that asked for them, when it is one.
        HWND owner = windowNamed(at + 2);
        runSaverSettings(owner && IsWindow(owner) ? owner : NULL);
    } else if (!*at) {
        runSaverSettings(NULL);
    }
    ExitProcess(0);
}
