// The main loop and the presentation: messages first, otherwise one frame.
#include <cstring>

#include "appstate.h"
#include "frame.h"
#include "shell/shell.h"

// The loop's message record, the window side's own.
static MSG msg;

// A one-row bitmap header with the palette, for widths whose rows are not
// DIB rows (DIB rows are padded to 4 bytes, image rows are exactly W bytes).
static struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
} rowBitmap;

void runMainLoop() {
    for (;;) {
        if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                releaseWorkBlock();
                ExitProcess(0xFFFFFFFF);
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            computeFrame();
            presentFrame();
        }
    }
}

void presentFrame() {
    const Settings &s = appState.settings;
    const ScreenLayout &l = appState.layout;
    const BITMAPINFO *info = reinterpret_cast<const BITMAPINFO *>(appState.header);
    const int width = static_cast<int>(s.imageWidth), height = static_cast<int>(s.imageHeight);
    const int zoom = 1 << s.zoomShift;
    HDC dc = GetDC(shellState.mainWindow);
    if (width % 4 == 0) {
        StretchDIBits(dc, l.imageLeft, l.imageTop, width << s.zoomShift, height << s.zoomShift, 0, 0, width, height,
                      appState.image, info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        // Row by row, each image row a bitmap of its own; row 0 is at the bottom.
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
