// A window for the screensaver's preview, as the Display settings make one:
// a 240 x 180 top-level titled "Preview host" at the screen's corner, in the
// tests' desktop colour (0x3A6EA5) until something draws over it, whose
// handle goes, in unsigned decimal, to "SCREENSAVER /p HANDLE" (the
// screensaver's path is the argument). When the window is closed it is
// destroyed, and the host waits for the screensaver to end. Exit status 0
// when it ended within 10 s, 1 when it still runs (it is then ended), 2 when
// it could not be started.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hbrBackground = CreateSolidBrush(RGB(0x3A, 0x6E, 0xA5));
    wc.lpszClassName = "Preview host";
    if (!RegisterClassA(&wc)) return 2;
    HWND host = CreateWindowExA(0, "Preview host", "Preview host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 180, NULL, NULL,
                                wc.hInstance, NULL);
    if (!host) return 2;
    // Appended piece by piece: GCC 12 takes "literal" + std::string(...) for
    // an overlapping copy (-Wrestrict).
    std::string command = "\"";
    command += argv[1];
    command += "\" /p ";
    command += std::to_string(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(host)));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(NULL, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return 2;
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    const DWORD waited = WaitForSingleObject(process.hProcess, 10000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    std::fprintf(stderr, "preview ended: %s\n", waited == WAIT_OBJECT_0 ? "yes" : "no");
    return waited == WAIT_OBJECT_0 ? 0 : 1;
}
