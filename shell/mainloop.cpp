// The main loop and the presentation: messages first, otherwise one frame.
#include <cstring>

#include "appstate.h"
#include "frame.h"
#include "shell/mainloop.h"
#include "shell/picture.h"

// The loop's message record, the window side's own.
static MSG msg;

// A one-row bitmap header with the palette, for widths whose rows are not
// DIB rows (DIB rows are padded to 4 bytes, image rows are exactly W bytes).
static struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
} rowBitmap;

// One message handled, false when none waits; WM_QUIT ends the program.
static bool handleOneMessage() {
    if (!PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        releaseWorkBlock();
        ExitProcess(0xFFFFFFFF);
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void runMainLoop() {
    for (;;) {
        if (!handleOneMessage()) {
            computeFrame();
            presentFrame();
        }
    }
}

static int64_t ticksNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Input waits for a frame due within this many milliseconds (30 frames a
// second and more): between such frames the loop sleeps once and wakes once,
// not again for each input or for the server's answer to the last frame's
// put. At slower paces input wakes the loop as it comes.
constexpr DWORD INPUT_WAITS_FOR_FRAME_MS = 34;

void runPacedLoop(uint32_t framesPerSecond) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const int64_t perSecond = frequency.QuadPart, period = perSecond / framesPerSecond;
    int64_t due = ticksNow();
    for (;;) {
        while (handleOneMessage()) {
        }
        int64_t now = ticksNow();
        if (now >= due) {
            computeFrame();
            presentFrame();
            due = now - due > period ? now + period : due + period;
            // Straight to the wait: what came meanwhile is read at the wake.
            now = ticksNow();
            if (now >= due) continue;
        }
        // Whole milliseconds, rounded up: the frame comes at its time or
        // within a millisecond after, never before.
        const auto wait = static_cast<DWORD>(((due - now) * 1000 + perSecond - 1) / perSecond);
        const DWORD wake = wait <= INPUT_WAITS_FOR_FRAME_MS ? QS_POSTMESSAGE : QS_ALLINPUT;
        MsgWaitForMultipleObjects(0, NULL, FALSE, wait, wake);
    }
}

void presentFrame() {
    const Settings &s = appState.settings;
    const ScreenLayout &l = appState.layout;
    const BITMAPINFO *info = reinterpret_cast<const BITMAPINFO *>(appState.header);
    const int width = static_cast<int>(s.imageWidth), height = static_cast<int>(s.imageHeight);
    const int zoom = 1 << s.zoomShift;
    HDC dc = GetDC(shellState.mainWindow);
    // Which chunks of the image are dark, as the frame step knows without
    // reading them.
    HintLitChunks(dc, litChunks());
    // The image's rows are `width` bytes apart: DIB rows where that is a
    // multiple of 4, and where the layer takes rows as they lie.
    if (width % 4 == 0 || HintRowPitch(dc, width)) {
        StretchDIBits(dc, l.imageLeft, l.imageTop, width << s.zoomShift, height << s.zoomShift, 0, 0, width, height,
                      appState.image, info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        // Row by row (GDI), each image row a bitmap of its own; row 0 is at
        // the bottom.
        rowBitmap.header = info->bmiHeader;
        rowBitmap.header.biHeight = 1;
        memcpy(rowBitmap.colours, info->bmiColors, sizeof rowBitmap.colours);
        const BITMAPINFO *rowInfo = reinterpret_cast<const BITMAPINFO *>(&rowBitmap);
        for (int row = 0; row < height; ++row)
            StretchDIBits(dc, l.imageLeft, l.imageTop + (height - 1 - row) * zoom, width * zoom, zoom, 0, 0, width, 1,
                          appState.image + row * width, rowInfo, DIB_RGB_COLORS, SRCCOPY);
    }
    ReleaseDC(shellState.mainWindow, dc);
}
